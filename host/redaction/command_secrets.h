// Passwords given as arguments on a command line, as sudo's COMMAND= field and shell
// histories show them: the tools that take one as an argument, each with the options whose
// value is one ("mysql -pSECRET", "sshpass -p SECRET", "usermod -p HASH", "docker login -p
// SECRET", "ldapsearch -w SECRET", "htpasswd -b FILE USER PASS", "curl -u user:SECRET",
// "echo 'user:SECRET' | chpasswd").
//
//   std::vector<Span> secrets;
//   commandSecrets(u"mysql", u" -u root -pS3cret db", secrets);  // {10, 16}: "S3cret"
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace redact {

struct Span {
  std::size_t begin;
  std::size_t end;
};

// Whether `word` names a tool whose arguments may hold a password (the cheap test first).
bool isPasswordCommand(std::u16string_view word);

// The places of the passwords among the arguments in `rest` (what follows the command's name,
// to the end of the text), relative to `rest`, in order. Reads to the end of the command: a
// line end, or an unquoted ';', '|' or '&' (and, for echo, the command after its '|').
// Returns how far it read.
std::size_t commandSecrets(std::u16string_view command, std::u16string_view rest,
                           std::vector<Span>& secrets);

}  // namespace redact
