// A machine's logs as a report holds them, for the redaction benchmark: lines of sshd, sudo,
// mail, a web server, the kernel, DHCP, systemd, cron and an application, most with nothing
// to hide and some with addresses, names, mail addresses and secrets, in UTF-16 texts of
// about 1 MiB of UTF-8 each. The machine they name is kestrelMachine().
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/system/machine_identity.h"
#include "base/text/utf8.h"

namespace qzbench {

inline platform::MachineIdentity kestrelMachine() {
  return {"kestrel.lab.example.net",
          {"lab.example.net"},
          {{"mhoffmann", "/home/mhoffmann"}, {"jdoe", "/home/jdoe"}},
          "5f0c3e9a1b2d4c6e8f0a1b2c3d4e5f60"};
}

// The n-th line of the corpus, ending in a line feed. Numbers vary with n, so there are
// about two thousand distinct addresses and some hundreds of distinct tokens, as on a busy
// machine.
inline std::string corpusLine(unsigned n) {
  char line[512];
  const unsigned a = n % 31, b = (n / 7) % 37, pid = 1000 + n % 30000;
  switch (n % 16) {
    case 0:
      std::snprintf(line, sizeof line,
                    "Dec 23 08:01:12 kestrel sshd[%u]: Accepted publickey for mhoffmann from "
                    "10.20.%u.%u port %u ssh2\n",
                    pid, a, b, 40000 + n % 20000);
      break;
    case 1:
      std::snprintf(line, sizeof line,
                    "Dec 23 08:01:13 kestrel sshd[%u]: pam_unix(sshd:session): session opened for "
                    "user mhoffmann(uid=1000) by (uid=0)\n",
                    pid);
      break;
    case 2:
      std::snprintf(line, sizeof line,
                    "Dec 23 08:02:40 kestrel sshd[%u]: Failed password for invalid user admin from "
                    "fd12:3456:c17:%x::5 port %u ssh2\n",
                    pid, a, 40000 + b);
      break;
    case 3:
      std::snprintf(
          line, sizeof line,
          "Dec 23 08:04:00 kestrel postfix/smtp[%u]: 4F1A%X: to=<j.doe@mail.example.com>, "
          "relay=mx.lab.example.net[192.168.7.%u]:25, delay=0.4, status=sent (250 2.0.0 Ok)\n",
          pid, n & 0xFFF, a);
      break;
    case 4:
    case 5:
      std::snprintf(line, sizeof line,
                    "172.20.%u.%u - - [23/Dec/2026:08:05:11 +0000] \"GET /static/app.%u.js "
                    "HTTP/1.1\" 200 51234 \"https://shop.example.org/\" \"Mozilla/5.0 (X11; Linux "
                    "x86_64; rv:115.0) Gecko/20100101 Firefox/115.0\"\n",
                    a, b, n % 97);
      break;
    case 6:
    case 7:
      std::snprintf(line, sizeof line,
                    "Dec 23 08:06:30 kestrel kernel: [%u.%06u] e1000e 0000:00:1f.6 eth0: NIC Link "
                    "is Up 1000 Mbps Full Duplex, Flow Control: Rx/Tx\n",
                    n % 90000, n % 999999);
      break;
    case 8:
      std::snprintf(line, sizeof line,
                    "Dec 23 08:06:31 kestrel kernel: [UFW BLOCK] IN=eth0 OUT= "
                    "MAC=52:54:00:9a:bc:de:3c:22:fb:01:02:%02x:08:00 SRC=172.20.%u.%u "
                    "DST=10.20.30.40 LEN=60 TOS=0x00 PROTO=TCP SPT=%u DPT=22\n",
                    a, a, b, 30000 + b);
      break;
    case 9:
      std::snprintf(line, sizeof line,
                    "Dec 23 08:07:00 kestrel dhcpd[700]: DHCPACK on 192.168.7.%u to "
                    "3c:22:fb:01:02:%02x (printer3) via eth0\n",
                    a, b);
      break;
    case 10:
    case 11:
      std::snprintf(line, sizeof line,
                    "Dec 23 08:10:00 kestrel systemd[1]: Started session-%u.scope - Session %u of "
                    "User root.\n",
                    n % 500, n % 500);
      break;
    case 12:
      std::snprintf(line, sizeof line,
                    "Dec 23 08:10:00 kestrel CRON[%u]: (root) CMD (command -v debian-sa1 > "
                    "/dev/null && debian-sa1 1 1)\n",
                    pid);
      break;
    case 13:
      std::snprintf(
          line, sizeof line,
          "Dec 23 08:08:00 kestrel app[4410]: connecting to "
          "postgres://billing:S3cretPassw0rd@nas01.lab.example.net:5432/billing token=ab%05u\n",
          n % 500);
      break;
    case 14:
      std::snprintf(line, sizeof line,
                    "Dec 23 08:03:05 kestrel sudo: jdoe : TTY=pts/1 ; PWD=/home/jdoe/src ; "
                    "USER=root ; COMMAND=/usr/bin/systemctl restart nginx\n");
      break;
    default:
      std::snprintf(line, sizeof line,
                    "Dec 23 08:09:00 kestrel NetworkManager[612]: <info>  [1703318940.%04u] device "
                    "(wlan0): state change: activated -> deactivating (reason 'user-requested')\n",
                    n % 10000);
      break;
  }
  return line;
}

// About `totalBytes` of lines as UTF-8, cut into texts of about `textBytes` each.
inline std::vector<platform::Text> corpusTexts(std::size_t totalBytes, std::size_t textBytes) {
  std::vector<platform::Text> texts;
  std::string utf8;
  std::size_t total = 0;
  for (unsigned n = 0; total < totalBytes; ++n) {
    const std::string line = corpusLine(n);
    utf8 += line;
    total += line.size();
    if (utf8.size() >= textBytes || total >= totalBytes) {
      texts.push_back(*platform::decodeUtf8Strict(utf8));
      utf8.clear();
    }
  }
  return texts;
}

}  // namespace qzbench
