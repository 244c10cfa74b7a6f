#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/: a few small inputs
# each, written out here byte by byte in the layout its target's opening comment describes.
# The seeds are committed; run this again after changing a layout.
set -euo pipefail
cd "$(dirname "$0")"

seed() {  # seed TARGET NAME BYTES...   (each BYTES piece goes through printf's escapes)
  local target=$1 name=$2
  shift 2
  mkdir -p "corpus/$target"
  printf '%b' "$@" >"corpus/$target/$name"
}

rm -rf corpus

# Tails: raw bytes.
seed tail_text plain 'first line\nsecond line\n'
seed tail_text terminators 'a\r\nb\rc\n\r\r\n\n\r'
seed tail_text utf8 'caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\r\n'
seed tail_text mixed_lines 'caf\xc3\xa9\r\n\xa5 bullet\r\n\xe9t\xe9\n'
seed tail_text cut_character '\xa9 end of a cut character\nwhole line\n'
seed tail_text ill_formed '\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82\n\xff'
seed tail_text one_byte '\xa5'

# Stores: count, batch, flags, position (u24), then per message a head byte and its value
# (a long one with its size in KiB), then edits (op, offset u24, length, bytes).
messages='\x05hello\x85world\x00\x03abc\x04vekR'
seed store_reader intact '\x04\x02\x00\x00\x00\x00' "$messages"
seed store_reader overwritten '\x04\x01\x00\x00\x00\x00' "$messages" '\x00\x40\x00\x00\x08XXXXXXXX'
seed store_reader spliced '\x04\x03\x00\x00\x00\x00' "$messages" '\x01\x30\x00\x00\x04vekR'
seed store_reader cut_short '\x04\x10\x00\x00\x00\x00' "$messages" '\x02\x50\x00\x00'
seed store_reader query_from_position '\x04\x02\x03\x90\x00\x00' "$messages" \
  '\x00\x20\x00\x00\x02\xff\xff'
seed store_reader past_the_window '\x03\x01\x00\x00\x00\x00' \
  '\x03one\x41y\x50\x42zz\x30\x03two' '\x00\x00\x40\x01\x04vekR'

# Diagnostic messages: one per line, TAB between fields, "=" after the key, backslash escapes.
seed diagnostic_render basic 'Time=1797954397\tSender=kernel\tPID=42\tMessage=hello\n'
seed diagnostic_render skipped_keys \
  'Host=h\tLevel=5\tUID=0\tGID=0\tFacility=f\tVEKMessageID=1\tTimeNanoSec=5\tMessage=m\n'
seed diagnostic_render past_the_count '260*Sender=s\tMessage=m\n'
seed diagnostic_render past_the_length '10*Message=x\\*8000;\tTime=1\n'
# One block of exactly 65536 code units: the limit itself, which gets no marker.
seed diagnostic_render at_the_length 'Message=x\\*65524;\n'
seed diagnostic_render code_page 'Message=caf\xe9\t\xc3\x84=utf8 key\t\x80=code page key\n'
seed diagnostic_render numbers 'PID=4294967303\tTime= -12.5\nPID=-5\tTime=abc\nTime\n'
seed diagnostic_render escapes '...\\nkey=a\\tb\\=c\tMessage=line\\r\\nline\\x00\n\n'

# JSON values: flags, then a value (0 text, 1 number, 2 date, 3 list, 4 dictionary).
seed json_writer text_escapes '\x00\x00\x08' \
  '\x22\x00\x5c\x00\x01\x00\x00\xd8\x41\x00\x00\xdc\x3d\xd8\x00\xde'
seed json_writer dictionary '\x03\x03' \
  '\x01\x61\x00\x01\x08\xcd\xcc\x4c\x3e\x00\x00\x00\x00' \
  '\x01\x62\x00\x02\x00\x00\x40\xd7\xa6\xca\xda\x41' \
  '\x01\x63\x00\x03\x02\x00\x01\x78\x00\x01\x09\x00\x00\x00\x00\x00\x00\xf8\x7f'
seed json_writer nested '\x00\x03\x02\x03\x01\x04\x01\x00\x04\x01\x00\x00\x00\x02\x00\x00' \
  '\x00\x00\x00\x00\x00\x80\x01\x03\xff\xff\xff\xff\xff\xff\xff\xff'
seed json_writer dates '\x01\x03\x03\x02\x9c\x75\x00\x88\x3c\xe4\x37\x7e' \
  '\x02\x00\x00\x01\xee\x23\xef\x2c\xc2\x02\x00\x00\x00\x00\x00\x00\xf0\x7f'

# Text reports: an item count, then per item its field bits and texts (contents with a two-byte
# length).
seed text_renderer forged_section '\x01\x0b\x01\x70\x00\x27\x2f\x00\x72\x00\x2f\x00\x61\x00\x0a\x00\x0a\x00\x3d\x00\x3d\x00\x3d\x00\x20\x00\x4d\x00\x61\x00\x69\x00\x6c\x00\x20\x00\x4c\x00\x6f\x00\x67\x00\x20\x00\x3d\x00\x3d\x00\x3d\x00\x0a\x00\x53\x00\x6f\x00\x75\x00\x72\x00\x63\x00\x65\x00\x3a\x00\x20\x00\x78\x00\x0a\x00\x2e\x00\x70\x00\x61\x00\x6e\x00\x69\x00\x63\x00\x06\x00\x72\x00\x65\x00\x61\x00\x6c\x00\x0d\x00\x0a\x00'
seed text_renderer controls '\x02\x2f\x06\x1b\x00\x5d\x00\x30\x00\x3b\x00\x74\x00\x07\x00\x05\x2f\x00\x73\x00\x9b\x00\x31\x00\x6d\x00\x03\x2f\x00\x70\x00\x0d\x00\x04\x6b\x00\x0a\x00\x65\x00\x79\x00\x03\x76\x00\x00\x00\x7f\x00\x0b\x00\x61\x00\x0d\x00\x62\x00\x0d\x00\x0a\x00\x1b\x00\x5b\x00\x32\x00\x4a\x00\x09\x00\x63\x00\x1e\x05\x2f\x00\x73\x00\x61\x00\x6d\x00\x65\x00\x04\x00\x00\xd8\x78\x00\x0a\x00\x0a\x00'
seed text_renderer empty_items '\x03\x00\x08\x00\x00\x08\x01\x00\x0a\x00'

# Redactor: which seeded value, where (u16), then the text as UTF-16LE, given here as UTF-8.
seed16() {  # seed16 NAME HEADER TEXT
  mkdir -p corpus/redactor
  { printf '%b' "$2"; printf '%b' "$3" | iconv -f UTF-8 -t UTF-16LE; } >"corpus/redactor/$1"
}
seed16 sshd '\x00\x10\x00' 'Dec 23 08:01:12 fuzzhost sshd[1201]: Accepted publickey for alicefuzz from 10.20.30.40 port 52114 ssh2\n'
seed16 mail '\x04\x30\x00' 'postfix/smtp[3321]: to=<j.doe@mail.example.com>, relay=mx.fuzz.example.net[192.168.7.21]:25\n'
seed16 kernel '\x03\x05\x00' 'kernel: IN=eth0 OUT= MAC=52:54:00:9a:bc:de:3c:22:fb:01:02:03:08:00 SRC=2a01:4f8:c17:1::5\n'
seed16 secrets '\x06\x40\x00' 'app: postgres://billing:S3cret@db.internal/x token=abc {"password": "a b"} Authorization: Bearer x.y\n'
seed16 addresses '\x01\x00\x00' '::ffff:10.0.0.1 [fe80::1%eth0]:22 1:2:3:4:5:6:7:8 ::1 1.2.3.4.5 12:34:56 aa-bb-cc-dd-ee-ff\n'
seed16 surrogates '\x08\x02\x00' 'caf\xc3\xa9 \xf0\x9f\x98\x80 alicefuzz\xf0\x9f\x98\x80 10.0.0.7'
printf '\x0a\x01\x00\x00\xd8\x41\x00\x00\xdc\x3d\xd8' >corpus/redactor/lone_surrogates
