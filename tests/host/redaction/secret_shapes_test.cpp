// Secrets the redactor knows by their shape or by where they stand, beside the look-alikes it
// must leave as they are: service tokens in free text, private key blocks, passwords given as
// a command's arguments, crypt hashes, keys beyond the list, values that hold ';' or '&'.
#include <gtest/gtest.h>

#include "base/text/utf8.h"
#include "host/redaction/redactor.h"
#include "tests/host/support/redaction_lines.h"

namespace {

platform::MachineIdentity machine() {
  platform::MachineIdentity m;
  m.hostName = "hydra";
  m.domains = {"corp.example.net"};
  m.people = {{"alice", "/home/alice"}};
  return m;
}

std::string redacted(std::string_view line) { return qztest::redactedLine(line, machine()); }

using Case = qztest::RedactionCase;

// Every token here is made up, of the right shape only.
const Case kCaught[] = {
    // Tokens in free text: the prefix that says what it is stays.
    {"code_host_token", "cloning with ghp_aB3dE5fG7hJ9kL1mN3pQ5rS7tU9vW1xY3zA5 now",
     "cloning with ghp_[secret-1] now"},
    {"fine_grained_token", "github_pat_11ABCDEFG0abcdefghijkl_mnopqrstuvwxyz0123456789ABCDEFGH",
     "github_pat_[secret-1]"},
    {"gitlab_token", "export CI_JOB=glpat-x9Y8z7W6v5U4t3S2r1Q0 done",
     "export CI_JOB=glpat-[secret-1] done"},
    {"payment_keys", "using sk_live_4eC39HqLyjWDarjtT1zdp7dc and rk_live_51Habcdefghijklmnop",
     "using sk_live_[secret-1] and rk_live_[secret-2]"},
    {"chat_tokens", "bot xoxb-1234567890-0987654321-AbCdEfGhIjKl user xoxp-11-22-33-aabbccddee",
     "bot xoxb-[secret-1] user xoxp-[secret-2]"},
    {"registry_tokens",
     "login dckr_pat_2b3e36beeb386dfdaacb9b46004ccb7c npm_abcdefghijklmnopqrstuvwxyz0123456789",
     "login dckr_pat_[secret-1] npm_[secret-2]"},
    {"access_key_ids", "key AKIAIOSFODNN7EXAMPLE and (ASIAY34FZKBOKMUTVV7A)",
     "key AKIA[secret-1] and (ASIA[secret-2])"},
    {"jwt_in_free_text",
     "token "
     "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U "
     "ok",
     "token [secret-1] ok"},
    {"unsigned_jwt", "id eyJhbGciOiJub25lIn0.eyJzdWIiOiJ4In0. end", "id [secret-1] end"},
    {"webhook_path",
     "POST https://hooks.example.org/services/T0AAAAAAA/B0BBBBBBB/XXXXXXXXXXXXXXXX ok",
     "POST https://hooks.example.org/services/[secret-1] ok"},
    {"webhook_api_path",
     "url=https://chat.example.org/api/webhooks/123456789012/AbCdEfGhIjKlMnOp?wait=1",
     "url=https://chat.example.org/api/webhooks/[secret-1]?wait=1"},
    {"query_signature_code_and_key",
     "GET /blob?sv=2022-11-02&sig=Zm9vYmFy%2Bx%3D&se=2026 and /cb?code=4/0AeaYSHB&state=xy and "
     "/reset?key=8f7e6d5c4b3a",
     "GET /blob?sv=2022-11-02&sig=[secret-1]&se=2026 and /cb?code=[secret-2]&state=xy and "
     "/reset?key=[secret-3]"},
    // Passwords as a command's arguments.
    {"mysql_joined", "COMMAND=/usr/bin/mysql -u root -pS3cr3t! shop",
     "COMMAND=/usr/bin/mysql -u root -p[secret-1] shop"},
    {"mysql_apart", "mysqldump -h db -p 'pa ss' shop", "mysqldump -h db -p '[secret-1]' shop"},
    {"long_option_apart", "app --password hunter2 --db-token=abc123 --api-key 'x y'",
     "app --password [secret-1] --db-token=[secret-2] --api-key '[secret-3]'"},
    {"htpasswd_batch", "htpasswd -b /etc/nginx/.htpasswd webuser Pl41nPass",
     "htpasswd -b /etc/nginx/.htpasswd webuser [secret-1]"},
    {"htpasswd_no_file", "htpasswd -nbB webuser Pl41nPass", "htpasswd -nbB webuser [secret-1]"},
    {"usermod_hash_and_crypt", "usermod -p 'x9$abc' carol", "usermod -p '[secret-1]' carol"},
    {"chpasswd_input", "echo 'carol:N3wPass' | sudo chpasswd",
     "echo 'carol:[secret-1]' | sudo chpasswd"},
    {"docker_login", "docker login -u ci -p Dh9sK2 registry.example.org",
     "docker login -u ci -p [secret-1] registry.example.org"},
    {"wrapped_commands", "sshpass -p Ss1 ssh host; ldapsearch -x -w Bind9 -b x; redis-cli -a R3d",
     "sshpass -p [secret-1] ssh host; ldapsearch -x -w [secret-2] -b x; redis-cli -a [secret-3]"},
    {"curl_user", "curl -u api:K3y https://x.example.org",
     "curl -u api:[secret-1] https://x.example.org"},
    {"openssl_pass", "openssl rsa -in k.pem -passin pass:Op3n",
     "openssl rsa -in k.pem -passin pass:[secret-1]"},
    {"crypt_hashes",
     "alice:$6$Xq7sZ9t1$mN0pQ1rS2tU3vW4xY5zA6bC7dE8fG9hJ0kL1:19700:0 and "
     "$y$j9T$abcdEFGH1234$0123456789abcdefghijklmnopqrstuvwxyzABCDEF and "
     "\"$2b$12$KIXQJp0e5s2mNw8c3jzQeOa0rC2r4Gk6yMhT1W9nA1b2c3d4e5f6g\"",
     "user-1:[secret-1]:19700:0 and [secret-2] and \"[secret-3]\""},
    // Keys beyond the list, and keys in other forms.
    {"more_keys",
     "MYSQL_PWD=a1 SECRET_KEY_BASE=b2 psk=c3 bindpw=d4 community=e5 STRIPE_KEY=f6 "
     "SMTP_CREDENTIALS=g7",
     "MYSQL_PWD=[secret-1] SECRET_KEY_BASE=[secret-2] psk=[secret-3] bindpw=[secret-4] "
     "community=[secret-5] STRIPE_KEY=[secret-6] SMTP_CREDENTIALS=[secret-7]"},
    {"json_jwt_key", "{\"jwt\": \"abc.def\", \"n\": 1}", "{\"jwt\": \"[secret-1]\", \"n\": 1}"},
    {"blank_separated_settings",
     "bindpw S3cr3tBind\nrootpw {SSHA}abcdef\n  requirepass \"r e d\"\nrocommunity pub1ic "
     "10.0.0.0/8",
     "bindpw [secret-1]\nrootpw [secret-2]\n  requirepass \"[secret-3]\"\nrocommunity [secret-4] "
     "192.0.2.0/8"},
    {"xml_element", "<db><password>X4ml&amp;Pw</password><user>app</user></db>",
     "<db><password>[secret-1]</password><user>app</user></db>"},
    // Values run to white space or the end of their quoting.
    {"value_with_semicolon", "SMTP_PASSWORD=abc;def next", "SMTP_PASSWORD=[secret-1] next"},
    {"value_with_ampersand_and_brackets", "password=a&b(c)d, user=x",
     "password=[secret-1], user=x"},
    {"value_in_a_list", "Config{password=abc, user=bob}", "Config{password=[secret-1], user=bob}"},
    {"value_in_parentheses", "(token=abc)", "(token=[secret-1])"},
};

// The look-alikes: each line comes out as it went in.
const char* const kKept[] = {
    "npm_config_cache=/tmp/npm and ghp_short and sk_live_x",
    "AKIA1234 and AKIAIOSFODNN7EXAMPLEXX and eyJ alone and eyJabc.def",
    "mkdir -p /srv/data; cp -pR a b; ssh -p 2222 host; docker run -p 8080:80 web",
    "mysql config loaded for 12 tables",
    "htpasswd -c /etc/nginx/.htpasswd webuser",
    "exit code=1 and status code=200 and key=value",
    "price is $5 and $HOME/bin and $6 only",
    "-----BEGIN CERTIFICATE----- is public",
    "PWD=/srv ; OLDPWD=/tmp ; ssh_public_key=ssh-ed25519",
    "hooks: /usr/share/git-core/templates/hooks/pre-commit.sample",
    "<password/> and <user>app</user>",
    "the bindpw option and rocommunity strings",
};

class CaughtCase : public testing::TestWithParam<Case> {};

TEST_P(CaughtCase, IsReplaced) { EXPECT_EQ(redacted(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Secrets, CaughtCase, testing::ValuesIn(kCaught),
                         qztest::redactionCaseName);

TEST(SecretShapesTest, LookAlikesAreLeftAsTheyAre) { qztest::expectLinesKept(kKept, machine()); }

TEST(SecretShapesTest, APrivateKeyBlockBecomesOneLine) {
  const std::string block =
      "-----BEGIN OPENSSH PRIVATE KEY-----\n"
      "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
      "QyNTUxOQAAACBvZmFrZWtleWZha2VrZXlmYWtla2V5ZmFrZWtleQAAAJgAAAAA\n"
      "-----END OPENSSH PRIVATE KEY-----";
  EXPECT_EQ(redacted("key:\n" + block + "\nafter"), "key:\n[secret-1]\nafter");
  // The same block again is the same secret; an RSA block with headers, a second secret.
  const std::string rsa =
      "-----BEGIN RSA PRIVATE KEY-----\r\nProc-Type: 4,ENCRYPTED\r\n"
      "DEK-Info: AES-128-CBC,0011223344556677\r\n\r\nMIIEowIBAAKCAQEAfake\r\n"
      "-----END RSA PRIVATE KEY-----\r\n";
  EXPECT_EQ(redacted(block + "\n" + rsa + block), "[secret-1]\n[secret-2]\r\n[secret-1]");
}

TEST(SecretShapesTest, AKeyBlockWithoutItsEndLineIsTakenToItsBodysEnd) {
  EXPECT_EQ(redacted("-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEIFakeFakeFake+/=\nAwEHoUQD\n"
                     "kernel: next line 10.0.0.7\n"),
            "[secret-1]\nkernel: next line 192.0.2.1\n");
  // Many BEGIN lines and no END: each is one block, and the text is read once.
  std::string many;
  for (int i = 0; i < 2000; ++i)
    many += "-----BEGIN PRIVATE KEY-----\nAAAA" + std::to_string(i) + "\n";
  const std::string out = redacted(many);
  EXPECT_EQ(out.find("AAAA"), std::string::npos);
}

}  // namespace
