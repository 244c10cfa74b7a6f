#!/usr/bin/env python3
"""Writes the labelled corpus of the findings rules: positives.tsv (a rule id, a tab and a
line that rule must match) and negatives.txt (ordinary lines no rule should match). The
lines are our own, in the forms Linux machines log them, on invented hosts; the same run
always writes the same files.

    tests/data/findings/make_corpus.py tests/data/findings
"""

import random
import sys
from pathlib import Path

HOSTS = ["web3", "db-primary", "build-7", "kestrel", "nas01", "edge-gw2", "lab-node14"]
PROGRAMS = ["postgres", "java", "nginx", "php-fpm8.2", "python3", "node", "mysqld", "chromium",
            "qemu-system-x86", "rsync", "gitlab-runner", "redis-server"]
DISKS = ["sda", "sdb", "sdc", "vdb", "sdd"]
UNITS = ["nginx.service", "postgresql@15-main.service", "backup.timer", "srv-data.mount",
         "docker.socket", "cron.service", "myapp-worker.service", "home.automount"]
IFACES = ["eno1", "enp3s0", "eth0", "ens192", "bond0", "enp2s0f1"]
ADDRESSES = ["10.14.2.7", "192.168.40.23", "172.21.9.130", "10.200.0.66", "fd12:3456:c17:1::5"]
USERS = ["jdoe", "mhoffmann", "build", "backup", "deploy"]
PACKAGES = ["linux-image-6.1.0-18-amd64", "libc-bin", "postgresql-15", "nginx-common",
            "initramfs-tools", "grub-efi-amd64"]


def prefixes(rng, sender):
    """The three line starts a message has: the classic system log, ISO 8601, the kernel's."""
    host = rng.choice(HOSTS)
    hh, mm, ss = rng.randrange(24), rng.randrange(60), rng.randrange(60)
    day = rng.randrange(1, 29)
    usec = rng.randrange(1000000)
    return [
        f"Dec {day:2d} {hh:02d}:{mm:02d}:{ss:02d} {host} {sender}: ",
        f"2026-12-{day:02d}T{hh:02d}:{mm:02d}:{ss:02d}.{usec:06d}+00:00 {host} {sender}: ",
        f"[{rng.randrange(1, 900000):6d}.{usec:06d}] " if sender == "kernel" else
        f"2026-12-{day:02d} {hh:02d}:{mm:02d}:{ss:02d} {host} {sender}: ",
    ]


def pid(rng):
    return rng.randrange(100, 400000)


# Each rule: the sender and a list of message makers, each a function of the random source.
POSITIVES = {
    "kernel-panic": ("kernel", [
        lambda r: "Kernel panic - not syncing: Fatal exception",
        lambda r: "Kernel panic - not syncing: VFS: Unable to mount root fs on unknown-block(0,0)",
        lambda r: "Kernel panic - not syncing: Attempted to kill init! exitcode=0x00000009",
        lambda r: f"Kernel panic - not syncing: softlockup: hung tasks",
        lambda r: "Kernel panic - not syncing: Out of memory and no killable processes...",
    ]),
    "kernel-oops": ("kernel", [
        lambda r: f"Oops: 0000 [#1] PREEMPT SMP NOPTI",
        lambda r: f"Oops: 0002 [#{r.randrange(1, 4)}] SMP PTI",
        lambda r: f"Oops: 0010 [#1] SMP NOPTI",
        lambda r: "Oops: 0000 PREEMPT SMP NOPTI",
    ]),
    "kernel-bug": ("kernel", [
        lambda r: f"BUG: kernel NULL pointer dereference, address: 00000000000000{r.randrange(16, 255):02x}",
        lambda r: "BUG: unable to handle page fault for address: ffffb2c4c0a3f000",
        lambda r: f"BUG: scheduling while atomic: {r.choice(PROGRAMS)}/{pid(r)}/0x00000002",
        lambda r: "BUG: sleeping function called from invalid context at mm/slab.h:494",
        lambda r: "kernel BUG at mm/slub.c:4312!",
        lambda r: "kernel BUG at fs/ext4/inode.c:2741!",
        lambda r: f"BUG: workqueue lockup - pool cpus=3 node=0 flags=0x0 nice=0 stuck for {r.randrange(31, 99)}s!",
        lambda r: "BUG: Bad page state in process kswapd0  pfn:1a2b3c",
    ]),
    "general-protection-fault": ("kernel", [
        lambda r: "general protection fault: 0000 [#1] SMP PTI",
        lambda r: "general protection fault, probably for non-canonical address 0xdead000000000122: 0000 [#1] PREEMPT SMP NOPTI",
        lambda r: "general protection fault, probably for non-canonical address 0x6b6b6b6b6b6b6b6b: 0000 [#2] SMP",
    ]),
    "soft-lockup": ("kernel", [
        lambda r: f"watchdog: BUG: soft lockup - CPU#{r.randrange(64)} stuck for {r.randrange(22, 90)}s! [kworker/{r.randrange(8)}:{r.randrange(3)}:{pid(r)}]",
        lambda r: f"watchdog: BUG: soft lockup - CPU#{r.randrange(64)} stuck for {r.randrange(22, 90)}s! [{r.choice(PROGRAMS)}:{pid(r)}]",
        lambda r: f"NMI watchdog: BUG: soft lockup - CPU#{r.randrange(8)} stuck for 23s! [swapper/{r.randrange(8)}:0]",
    ]),
    "hard-lockup": ("kernel", [
        lambda r: f"watchdog: Watchdog detected hard LOCKUP on cpu {r.randrange(64)}",
        lambda r: f"NMI watchdog: Watchdog detected hard LOCKUP on cpu {r.randrange(64)}",
        lambda r: f"Watchdog detected hard LOCKUP on cpu {r.randrange(64)}",
    ]),
    "hung-task": ("kernel", [
        lambda r: f"INFO: task {r.choice(PROGRAMS)}:{pid(r)} blocked for more than {r.choice([120, 122, 241, 362])} seconds.",
        lambda r: f"INFO: task kworker/u16:{r.randrange(9)}:{pid(r)} blocked for more than 120 seconds.",
        lambda r: f"INFO: task jbd2/{r.choice(DISKS)}1-8:{pid(r)} blocked for more than 241 seconds.",
    ]),
    "rcu-stall": ("kernel", [
        lambda r: f"rcu: INFO: rcu_sched self-detected stall on CPU",
        lambda r: f"rcu: INFO: rcu_preempt detected stalls on CPUs/tasks:",
        lambda r: "INFO: rcu_sched detected stalls on CPUs/tasks: { 3} (detected by 1, t=60002 jiffies, g=8812, q=319)",
        lambda r: "rcu: INFO: rcu_preempt self-detected stall on CPU",
    ]),
    "kernel-warning": ("kernel", [
        lambda r: f"WARNING: CPU: {r.randrange(16)} PID: {pid(r)} at drivers/gpu/drm/i915/intel_runtime_pm.c:633 intel_runtime_pm_driver_release+0x4f/0x60 [i915]",
        lambda r: f"WARNING: CPU: {r.randrange(16)} PID: {pid(r)} at net/core/dev.c:5113 __netif_receive_skb_core+0x5b1/0xd10",
        lambda r: f"WARNING: CPU: 0 PID: 1 at fs/sysfs/dir.c:32 sysfs_warn_dup+0x5b/0x70",
    ]),
    "oom-kill": ("kernel", [
        lambda r: f"Out of memory: Killed process {pid(r)} ({r.choice(PROGRAMS)}) total-vm:{r.randrange(10**5, 10**7)}kB, anon-rss:{r.randrange(10**5, 10**7)}kB, file-rss:0kB, shmem-rss:0kB, UID:{r.randrange(1000, 1100)} pgtables:{r.randrange(100, 9000)}kB oom_score_adj:0",
        lambda r: f"Memory cgroup out of memory: Killed process {pid(r)} ({r.choice(PROGRAMS)}) total-vm:812344kB, anon-rss:524288kB, file-rss:1024kB, shmem-rss:0kB, UID:0 pgtables:1200kB oom_score_adj:0",
        lambda r: f"Out of memory: Kill process {pid(r)} ({r.choice(PROGRAMS)}) score {r.randrange(100, 999)} or sacrifice child",
    ]),
    "oomd-kill": ("systemd-oomd[612]", [
        lambda r: f"Killed /user.slice/user-1000.slice/user@1000.service/app.slice/app-{r.choice(PROGRAMS)}.scope due to memory pressure for /user.slice/user-1000.slice/user@1000.service being {r.randrange(50, 99)}.{r.randrange(100)}% > 50.00% for > 20s with reclaim activity",
        lambda r: f"Killed /system.slice/{r.choice(UNITS)} due to memory used (31.2G) / total (32.0G) and swap used (7.9G) / total (8.0G) being more than 90.00%",
    ]),
    "segfault": ("kernel", [
        lambda r: f"{r.choice(PROGRAMS)}[{pid(r)}]: segfault at {r.randrange(0, 2**32):x} ip 00007f{r.randrange(2**32):08x} sp 00007ffd{r.randrange(2**32):08x} error {r.choice([4, 6, 14, 15])} in libc.so.6[7f3a1b228000+155000] likely on CPU {r.randrange(16)} (core {r.randrange(8)}, socket 0)",
        lambda r: f"{r.choice(PROGRAMS)}[{pid(r)}]: segfault at 0 ip 0000000000000000 sp 00007ffc1d2e3f48 error 14 in {r.choice(PROGRAMS)}[55d5c8a00000+1000]",
        lambda r: f"traps: {r.choice(PROGRAMS)}[{pid(r)}] trap invalid opcode ip:7f0e2c2b1d4a sp:7ffd3b5a7e20 error:0 in libcrypto.so.3[7f0e2c000000+2b0000]",
        lambda r: f"traps: {r.choice(PROGRAMS)}[{pid(r)}] general protection fault ip:7f2a6d8c1e10 sp:7ffe5e2b3c40 error:0 in libstdc++.so.6.0.30[7f2a6d800000+1a0000]",
        lambda r: f"traps: {r.choice(PROGRAMS)}[{pid(r)}] trap int3 ip:55b0c1d2e3f4 sp:7ffd11223344 error:0 in {r.choice(PROGRAMS)}[55b0c0000000+5000000]",
    ]),
    "core-dump": ("systemd-coredump[88213]", [
        lambda r: f"Process {pid(r)} ({r.choice(PROGRAMS)}) of user {r.choice([0, 1000, 1001, 33, 999])} dumped core.",
        lambda r: f"Process {pid(r)} ({r.choice(PROGRAMS)}) of user 0 dumped core.\n\nStack trace of thread {pid(r)}:",
    ]),
    "block-io-error": ("kernel", [
        lambda r: f"I/O error, dev {r.choice(DISKS)}, sector {r.randrange(10**9)} op 0x0:(READ) flags 0x80700 phys_seg {r.randrange(1, 32)} prio class 2",
        lambda r: f"blk_update_request: I/O error, dev {r.choice(DISKS)}, sector {r.randrange(10**9)} op 0x1:(WRITE) flags 0x800 phys_seg 1 prio class 0",
        lambda r: f"Buffer I/O error on dev {r.choice(DISKS)}1, logical block {r.randrange(10**8)}, async page read",
        lambda r: f"Buffer I/O error on device {r.choice(DISKS)}2, logical block {r.randrange(10**8)}",
        lambda r: f"critical medium error, dev {r.choice(DISKS)}, sector {r.randrange(10**9)} op 0x0:(READ) flags 0x0 phys_seg 1 prio class 0",
        lambda r: f"critical target error, dev {r.choice(DISKS)}, sector {r.randrange(10**9)} op 0x3:(DISCARD) flags 0x800 phys_seg 1 prio class 0",
    ]),
    "ata-error": ("kernel", [
        lambda r: f"ata{r.randrange(1, 9)}.00: exception Emask 0x0 SAct 0x{r.randrange(2**16):x} SErr 0x0 action 0x0",
        lambda r: f"ata{r.randrange(1, 9)}.00: exception Emask 0x10 SAct 0x0 SErr 0x4050002 action 0xe frozen",
        lambda r: f"ata{r.randrange(1, 9)}: hard resetting link",
        lambda r: f"ata{r.randrange(1, 9)}: COMRESET failed (errno=-16)",
        lambda r: f"ata{r.randrange(1, 9)}.00: failed command: READ FPDMA QUEUED",
        lambda r: f"ata{r.randrange(1, 9)}: soft resetting link",
    ]),
    "scsi-timeout": ("kernel", [
        lambda r: f"sd {r.randrange(8)}:0:0:0: [{r.choice(DISKS)}] tag#{r.randrange(64)} timing out command, waited 180s",
        lambda r: f"sd 2:0:{r.randrange(4)}:0: [{r.choice(DISKS)}] tag#7 timing out command, waited 30s",
        lambda r: f"scsi_eh_{r.randrange(8)}: waking up 0/1/1, aborting command",
    ]),
    "nvme-error": ("kernel", [
        lambda r: f"nvme nvme{r.randrange(3)}: I/O {r.randrange(1024)} QID {r.randrange(1, 17)} timeout, aborting",
        lambda r: f"nvme nvme{r.randrange(3)}: I/O {r.randrange(1024)} (Read) QID {r.randrange(1, 17)} timeout, reset controller",
        lambda r: f"nvme nvme{r.randrange(3)}: controller is down; will reset: CSTS=0xffffffff, PCI_STATUS=0xffff",
        lambda r: f"nvme nvme{r.randrange(3)}: Device not ready; aborting reset, CSTS=0x1",
        lambda r: f"nvme nvme{r.randrange(3)}: Removing after probe failure status: -19",
        lambda r: f"nvme{r.randrange(3)}n1: I/O Cmd(0x2) @ LBA {r.randrange(10**9)}, {r.choice([8, 32, 256])} blocks, I/O Error (sct 0x2 / sc 0x81) MORE DNR",
    ]),
    "fs-error": ("kernel", [
        lambda r: f"EXT4-fs error (device {r.choice(DISKS)}1): ext4_find_entry:1463: inode #{r.randrange(2, 10**7)}: comm {r.choice(PROGRAMS)}: reading directory lblock 0",
        lambda r: f"EXT4-fs error (device dm-{r.randrange(4)}): ext4_validate_block_bitmap:390: comm kworker/u8:2: bg 1473: bad block bitmap checksum",
        lambda r: f"EXT4-fs ({r.choice(DISKS)}3): error count since last fsck: {r.randrange(1, 40)}",
        lambda r: f"XFS ({r.choice(DISKS)}1): Metadata corruption detected at xfs_da3_node_read_verify+0x10f/0x130 [xfs], xfs_da3_node block 0x{r.randrange(2**24):x}",
        lambda r: f"XFS (dm-{r.randrange(4)}): metadata I/O error in \"xfs_trans_read_buf_map\" at daddr 0x{r.randrange(2**24):x} len 8 error 5",
        lambda r: f"XFS ({r.choice(DISKS)}2): Internal error XFS_WANT_CORRUPTED_GOTO at line 1423 of file fs/xfs/libxfs/xfs_alloc.c.  Caller xfs_free_ag_extent+0x3ce/0x790 [xfs]",
        lambda r: f"XFS ({r.choice(DISKS)}1): log I/O error -5",
        lambda r: f"XFS ({r.choice(DISKS)}1): Filesystem has been shut down due to log error (0x2).",
        lambda r: f"BTRFS error (device {r.choice(DISKS)}1): bdev /dev/{r.choice(DISKS)}1 errs: wr 0, rd {r.randrange(1, 99)}, flush 0, corrupt 0, gen 0",
        lambda r: f"BTRFS critical (device {r.choice(DISKS)}3): corrupt leaf: root=5 block={r.randrange(10**10)} slot=12 ino=4242, invalid inode generation",
        lambda r: f"BTRFS: error (device dm-{r.randrange(4)}) in btrfs_commit_transaction:2418: errno=-5 IO failure (Error while writing out transaction)",
    ]),
    "fs-read-only": ("kernel", [
        lambda r: f"EXT4-fs ({r.choice(DISKS)}1): Remounting filesystem read-only",
        lambda r: f"EXT4-fs (dm-{r.randrange(4)}): Remounting filesystem read-only",
        lambda r: f"BTRFS info (device {r.choice(DISKS)}2): forced readonly",
        lambda r: f"BTRFS: error (device {r.choice(DISKS)}2) in __btrfs_free_extent:3092: errno=-2 No such entry -- forced readonly".replace("BTRFS: error", "BTRFS info"),
        lambda r: f"EXT4-fs ({r.choice(DISKS)}1): remounting filesystem read-only",
    ]),
    "no-space": ("", [
        lambda r: f"postgres[{pid(r)}]: PANIC:  could not write to file \"pg_wal/xlogtemp.{pid(r)}\": No space left on device",
        lambda r: f"rsyslogd[{pid(r)}]: file '/var/log/syslog': write error: No space left on device",
        lambda r: f"dockerd[{pid(r)}]: write /var/lib/docker/tmp/GetImageBlob123: no space left on device".replace("no space left", "No space left"),
        lambda r: f"systemd-journald[{pid(r)}]: Failed to write entry (22 items, 712 bytes), ignoring: No space left on device",
        lambda r: f"{r.choice(PROGRAMS)}[{pid(r)}]: cannot write /srv/data/out.tmp: No space left on device",
    ]),
    "nfs-not-responding": ("kernel", [
        lambda r: f"nfs: server {r.choice(['nas01', 'filer2.lab', '10.14.2.50'])} not responding, still trying",
        lambda r: f"nfs: server {r.choice(['nas01', 'filer2.lab', '10.14.2.50'])} not responding, timed out",
    ]),
    "hardware-error": ("kernel", [
        lambda r: "mce: [Hardware Error]: Machine check events logged",
        lambda r: f"mce: [Hardware Error]: CPU {r.randrange(32)}: Machine Check: 0 Bank {r.randrange(20)}: be00000000800400",
        lambda r: "{1}[Hardware Error]: Hardware error from APEI Generic Hardware Error Source: 0",
        lambda r: "[Hardware Error]: Corrected error, no action required.",
        lambda r: f"mce: CPU{r.randrange(32)}: Machine Check Exception: 5 Bank 4: b200000000070f0f",
    ]),
    "memory-error": ("kernel", [
        lambda r: f"EDAC MC{r.randrange(2)}: {r.randrange(1, 9)} CE memory read error on CPU_SrcID#0_Ha#0_Chan#{r.randrange(4)}_DIMM#{r.randrange(2)} (channel:{r.randrange(4)} slot:0 page:0x{r.randrange(2**20):x} offset:0x0 grain:32 syndrome:0x0)",
        lambda r: f"EDAC MC{r.randrange(2)}: 1 UE memory read error on CPU_SrcID#1_Ha#0_Chan#2_DIMM#1",
        lambda r: f"EDAC amd64: {r.randrange(1, 5)} CE on mc#0csrow#1channel#0 (csrow:1 channel:0 page:0x0 offset:0x0 grain:64 syndrome:0x0)",
    ]),
    "thermal-throttling": ("kernel", [
        lambda r: f"CPU{r.randrange(32)}: Core temperature above threshold, cpu clock throttled (total events = {r.randrange(1, 9999)})",
        lambda r: f"CPU{r.randrange(32)}: Package temperature above threshold, cpu clock throttled (total events = {r.randrange(1, 9999)})",
        lambda r: f"mce: CPU{r.randrange(32)}: Core temperature above threshold, cpu clock throttled (total events = 1)",
    ]),
    "thermal-shutdown": ("kernel", [
        lambda r: f"thermal thermal_zone{r.randrange(4)}: critical temperature reached ({r.randrange(95, 120)} C), shutting down",
        lambda r: f"thermal thermal_zone{r.randrange(4)}: acpitz: critical temperature reached, shutting down",
        lambda r: f"thermal_sys: Critical temperature reached ({r.randrange(95, 120)} C), shutting down",
    ]),
    "firmware-bug": ("kernel", [
        lambda r: "[Firmware Bug]: TSC_DEADLINE disabled due to Errata; please update microcode to version: 0xb2 (or later)",
        lambda r: "ACPI: [Firmware Bug]: BIOS _OSI(Linux) query ignored",
        lambda r: "[Firmware Bug]: the BIOS has corrupted hw-PMU resources (MSR 38d is 330)",
        lambda r: f"DMAR: [Firmware Bug]: No firmware reserved region can cover this RMRR [0x00000000{r.randrange(2**24):08x}-0x00000000{r.randrange(2**24):08x}], contact BIOS vendor for fixes",
    ]),
    "watchdog-timeout": ("systemd[1]", [
        lambda r: f"{r.choice(UNITS)}: Watchdog timeout (limit {r.choice(['30s', '3min', '1min 30s'])})!",
        lambda r: "Watchdog timeout (limit 3min)!",
        lambda r: "watchdog: watchdog0: pretimeout event",
        lambda r: "iTCO_wdt iTCO_wdt: Unexpected close, not stopping watchdog!",
    ]),
    "link-down": ("kernel", [
        lambda r: f"e1000e 0000:00:1f.6 {r.choice(IFACES)}: NIC Link is Down",
        lambda r: f"igb 0000:03:00.0 {r.choice(IFACES)}: igb: {r.choice(IFACES)} NIC Link is Down",
        lambda r: f"r8169 0000:02:00.0 {r.choice(IFACES)}: Link is Down",
        lambda r: f"bond0: (slave {r.choice(IFACES)}): link status definitely down, disabling slave",
        lambda r: f"ixgbe 0000:04:00.1 {r.choice(IFACES)}: NIC Link is Down",
    ]),
    "tx-timeout": ("kernel", [
        lambda r: f"NETDEV WATCHDOG: {r.choice(IFACES)} (e1000e): transmit queue {r.randrange(8)} timed out {r.randrange(5000, 9000)} ms",
        lambda r: f"NETDEV WATCHDOG: {r.choice(IFACES)} (r8169): transmit queue 0 timed out",
        lambda r: f"e1000e 0000:00:19.0 {r.choice(IFACES)}: Detected Hardware Unit Hang:".replace("Detected Hardware Unit Hang:", "Detected Tx Unit Hang"),
        lambda r: f"ixgbe 0000:04:00.0 {r.choice(IFACES)}: Detected Tx Unit Hang",
    ]),
    "unit-failed": ("systemd[1]", [
        lambda r: f"{r.choice(UNITS)}: Failed with result 'exit-code'.",
        lambda r: f"{r.choice(UNITS)}: Failed with result 'timeout'.",
        lambda r: f"{r.choice(UNITS)}: Failed with result 'signal'.",
        lambda r: f"{r.choice(UNITS)}: Failed with result 'core-dump'.",
        lambda r: f"{r.choice(UNITS)}: Failed with result 'oom-kill'.",
    ]),
    "unit-start-limit": ("systemd[1]", [
        lambda r: f"{r.choice([u for u in UNITS if not u.endswith('automount')])}: Start request repeated too quickly.",
        lambda r: f"{r.choice(['nginx.service', 'docker.socket', 'cron.service'])}: Failed with result 'start-limit-hit'.",
    ]),
    "ssh-failed-logins": ("", [
        lambda r: f"sshd[{pid(r)}]: Failed password for {r.choice(USERS + ['root'])} from {r.choice(ADDRESSES)} port {r.randrange(1024, 65535)} ssh2",
        lambda r: f"sshd[{pid(r)}]: Failed password for invalid user {r.choice(['admin', 'oracle', 'test', 'ubuntu', 'pi'])} from {r.choice(ADDRESSES)} port {r.randrange(1024, 65535)} ssh2",
        lambda r: f"sshd[{pid(r)}]: Invalid user {r.choice(['admin', 'oracle', 'test', 'git'])} from {r.choice(ADDRESSES)} port {r.randrange(1024, 65535)}",
        lambda r: f"sshd-session[{pid(r)}]: Failed publickey for {r.choice(USERS)} from {r.choice(ADDRESSES)} port {r.randrange(1024, 65535)} ssh2: ED25519 SHA256:Zm9vYmFyYmF6cXV4",
        lambda r: f"sshd[{pid(r)}]: Failed keyboard-interactive/pam for {r.choice(USERS)} from {r.choice(ADDRESSES)} port {r.randrange(1024, 65535)} ssh2",
    ]),
    "sudo-auth-failures": ("", [
        lambda r: f"sudo[{pid(r)}]: pam_unix(sudo:auth): authentication failure; logname={r.choice(USERS)} uid=1000 euid=0 tty=/dev/pts/{r.randrange(9)} ruser={r.choice(USERS)} rhost=  user={r.choice(USERS)}",
        lambda r: f"sudo[{pid(r)}]:     {r.choice(USERS)} : {r.randrange(1, 4)} incorrect password attempts ; TTY=pts/{r.randrange(9)} ; PWD=/home/{r.choice(USERS)} ; USER=root ; COMMAND=/usr/bin/apt upgrade",
        lambda r: f"sudo:   {r.choice(USERS)} : user NOT in sudoers ; TTY=pts/{r.randrange(9)} ; PWD=/tmp ; USER=root ; COMMAND=/bin/bash",
        lambda r: f"sudo[{pid(r)}]: pam_unix(sudo-i:auth): authentication failure; logname= uid=1001 euid=0 tty=/dev/pts/1 ruser={r.choice(USERS)} rhost=  user={r.choice(USERS)}",
    ]),
    "apparmor-denied": ("kernel", [
        lambda r: f"audit: type=1400 audit(1798{r.randrange(10**6):06d}.{r.randrange(1000):03d}:{r.randrange(10**4)}): apparmor=\"DENIED\" operation=\"open\" class=\"file\" profile=\"/usr/sbin/cupsd\" name=\"/etc/shadow\" pid={pid(r)} comm=\"cupsd\" requested_mask=\"r\" denied_mask=\"r\" fsuid=0 ouid=0",
        lambda r: f"audit: type=1400 audit(1798{r.randrange(10**6):06d}.{r.randrange(1000):03d}:{r.randrange(10**4)}): apparmor=\"DENIED\" operation=\"capable\" class=\"cap\" profile=\"snap.{r.choice(PROGRAMS)}.daemon\" pid={pid(r)} comm=\"{r.choice(PROGRAMS)}\" capability=12  capname=\"net_admin\"",
        lambda r: f"audit[{pid(r)}]: AVC apparmor=\"DENIED\" operation=\"exec\" profile=\"/usr/bin/man\" name=\"/usr/bin/nroff\" pid={pid(r)} comm=\"man\" requested_mask=\"x\" denied_mask=\"x\" fsuid=1000 ouid=0",
    ]),
    "selinux-denied": ("kernel", [
        lambda r: f"audit: type=1400 audit(1798{r.randrange(10**6):06d}.{r.randrange(1000):03d}:{r.randrange(10**4)}): avc:  denied  {{ read }} for  pid={pid(r)} comm=\"httpd\" name=\"index.html\" dev=\"{r.choice(DISKS)}1\" ino={r.randrange(10**7)} scontext=system_u:system_r:httpd_t:s0 tcontext=unconfined_u:object_r:user_home_t:s0 tclass=file permissive=0",
        lambda r: f"audit: type=1400 audit(1798{r.randrange(10**6):06d}.{r.randrange(1000):03d}:{r.randrange(10**4)}): avc:  denied  {{ name_connect }} for  pid={pid(r)} comm=\"{r.choice(PROGRAMS)}\" dest={r.randrange(1, 65535)} scontext=system_u:system_r:httpd_t:s0 tcontext=system_u:object_r:unreserved_port_t:s0 tclass=tcp_socket permissive=1",
        lambda r: f"audit[{pid(r)}]: AVC avc:  denied  {{ write }} for  pid={pid(r)} comm=\"{r.choice(PROGRAMS)}\" path=\"/var/lib/app\" scontext=system_u:system_r:init_t:s0 tcontext=system_u:object_r:var_lib_t:s0 tclass=dir permissive=0",
    ]),
    "package-failed": ("", [
        lambda r: f"dpkg: error processing package {r.choice(PACKAGES)} (--configure):",
        lambda r: f"dpkg: error processing archive /var/cache/apt/archives/{r.choice(PACKAGES)}_1.2-3_amd64.deb (--unpack):",
        lambda r: "E: Sub-process /usr/bin/dpkg returned an error code (1)",
        lambda r: "Errors were encountered while processing:",
        lambda r: "Error: Transaction test error:",
    ]),
}

# Ordinary lines: what a healthy machine logs, with words near the rules' own.
NEGATIVE_MESSAGES = [
    ("kernel", lambda r: f"e1000e 0000:00:1f.6 {r.choice(IFACES)}: NIC Link is Up 1000 Mbps Full Duplex, Flow Control: Rx/Tx"),
    ("kernel", lambda r: f"r8169 0000:02:00.0 {r.choice(IFACES)}: Link is Up - 1Gbps/Full - flow control rx/tx"),
    ("kernel", lambda r: f"IPv6: ADDRCONF(NETDEV_CHANGE): {r.choice(IFACES)}: link becomes ready"),
    ("kernel", lambda r: f"nfs: server {r.choice(['nas01', 'filer2.lab'])} OK"),
    ("kernel", lambda r: f"EXT4-fs ({r.choice(DISKS)}1): mounted filesystem {r.randrange(16**8):08x}-1c2d-4e5f-8a9b-0c1d2e3f4a5b r/w with ordered data mode. Quota mode: none."),
    ("kernel", lambda r: f"EXT4-fs ({r.choice(DISKS)}2): re-mounted {r.randrange(16**8):08x}-aa11-bb22-cc33-dd44ee55ff66 r/w. Quota mode: none."),
    ("kernel", lambda r: f"XFS ({r.choice(DISKS)}1): Mounting V5 Filesystem {r.randrange(16**8):08x}-0000-4000-8000-000000000001"),
    ("kernel", lambda r: f"XFS ({r.choice(DISKS)}1): Ending clean mount"),
    ("kernel", lambda r: f"BTRFS info (device {r.choice(DISKS)}1): disk space caching is enabled"),
    ("kernel", lambda r: f"BTRFS info (device {r.choice(DISKS)}1): use zstd compression, level 3"),
    ("kernel", lambda r: f"ata{r.randrange(1, 9)}: SATA link up 6.0 Gbps (SStatus 133 SControl 300)"),
    ("kernel", lambda r: f"ata{r.randrange(1, 9)}.00: ATA-10: QZD4000-SAT, 1.02A, max UDMA/133"),
    ("kernel", lambda r: f"ata{r.randrange(1, 9)}.00: configured for UDMA/133"),
    ("kernel", lambda r: f"sd {r.randrange(8)}:0:0:0: [{r.choice(DISKS)}] {r.randrange(10**9, 10**10)} 512-byte logical blocks: (4.00 TB/3.64 TiB)"),
    ("kernel", lambda r: f"sd {r.randrange(8)}:0:0:0: [{r.choice(DISKS)}] Write cache: enabled, read cache: enabled, doesn't support DPO or FUA"),
    ("kernel", lambda r: f"nvme nvme{r.randrange(3)}: {r.randrange(1, 32)}/0/0 default/read/poll queues"),
    ("kernel", lambda r: f"nvme nvme{r.randrange(3)}: pci function 0000:0{r.randrange(10)}:00.0"),
    ("kernel", lambda r: f" nvme0n1: p1 p2 p3"),
    ("kernel", lambda r: f"mce: CPU{r.randrange(32)}: Core temperature/speed normal"),
    ("kernel", lambda r: f"mce: CPU{r.randrange(32)}: Package temperature/speed normal"),
    ("kernel", lambda r: f"MCE: In-kernel MCE decoding enabled."),
    ("kernel", lambda r: f"EDAC MC: Ver: 3.0.0"),
    ("kernel", lambda r: f"EDAC ie31200: No ECC support"),
    ("kernel", lambda r: f"EDAC MC0: Giving out device to module skx_edac controller Socket#0 IMC#0: DEV 0000:3a:0a.0 (INTERRUPT)"),
    ("kernel", lambda r: f"thermal LNXTHERM:00: registered as thermal_zone{r.randrange(4)}"),
    ("kernel", lambda r: f"ACPI: thermal: [{r.randrange(30, 60)}.0 C]"),
    ("kernel", lambda r: f"audit: type=1400 audit(1798{r.randrange(10**6):06d}.100:{r.randrange(10**4)}): apparmor=\"STATUS\" operation=\"profile_load\" profile=\"unconfined\" name=\"/usr/sbin/{r.choice(PROGRAMS)}\" pid={pid(r)} comm=\"apparmor_parser\""),
    ("kernel", lambda r: f"audit: type=1400 audit(1798{r.randrange(10**6):06d}.100:{r.randrange(10**4)}): apparmor=\"ALLOWED\" operation=\"open\" profile=\"/usr/sbin/sssd\" name=\"/etc/ssl/openssl.cnf\" pid={pid(r)} comm=\"sssd\" requested_mask=\"r\" denied_mask=\"r\" fsuid=0 ouid=0"),
    ("kernel", lambda r: f"audit: type=1130 audit(1798{r.randrange(10**6):06d}.100:{r.randrange(10**4)}): pid=1 uid=0 auid=4294967295 ses=4294967295 msg='unit={r.choice(UNITS)} comm=\"systemd\" exe=\"/usr/lib/systemd/systemd\" hostname=? addr=? terminal=? res=success'"),
    ("kernel", lambda r: f"usb {r.randrange(1, 4)}-{r.randrange(1, 9)}: new high-speed USB device number {r.randrange(2, 30)} using xhci_hcd"),
    ("kernel", lambda r: f"usb {r.randrange(1, 4)}-{r.randrange(1, 9)}: USB disconnect, device number {r.randrange(2, 30)}"),
    ("kernel", lambda r: f"watchdog: Initialized iTCO_wdt watchdog (timeout=30 sec, nowayout=0)"),
    ("kernel", lambda r: f"NMI watchdog: Enabled. Permanently consumes one hw-PMU counter."),
    ("kernel", lambda r: f"rcu: Hierarchical SRCU implementation."),
    ("kernel", lambda r: f"rcu: \tRCU restricting CPUs from NR_CPUS=8192 to nr_cpu_ids={r.randrange(1, 129)}."),
    ("kernel", lambda r: f"Memory: {r.randrange(10**6, 10**8)}K/{r.randrange(10**8, 2 * 10**8)}K available ({r.randrange(10000, 20000)}K kernel code, 2740K rwdata, 7644K rodata, 3012K init, 17924K bss, 1024K reserved, 0K cma-reserved)"),
    ("kernel", lambda r: f"x86/fpu: Supporting XSAVE feature 0x001: 'x87 floating point registers'"),
    ("kernel", lambda r: f"microcode: Microcode Update Driver: v2.2."),
    ("kernel", lambda r: f"random: crng init done"),
    ("kernel", lambda r: f"{r.choice(IFACES)}: renamed from eth{r.randrange(4)}"),
    ("kernel", lambda r: f"bond0: (slave {r.choice(IFACES)}): link status definitely up, 1000 Mbps full duplex"),
    ("kernel", lambda r: f"IPv4: martian source 10.14.2.255 from {r.choice(ADDRESSES)}, on dev {r.choice(IFACES)}"),
    ("kernel", lambda r: f"TCP: request_sock_TCP: Possible SYN flooding on port 443. Sending cookies.  Check SNMP counters."),
    ("kernel", lambda r: f"perf: interrupt took too long ({r.randrange(2500, 9000)} > {r.randrange(2500, 9000)}), lowering kernel.perf_event_max_sample_rate to {r.randrange(20000, 80000)}"),
    ("kernel", lambda r: f"device-mapper: uevent: version 1.0.3"),
    ("kernel", lambda r: f"loop{r.randrange(9)}: detected capacity change from 0 to {r.randrange(10**5, 10**6)}"),
    ("kernel", lambda r: f"Adding {r.randrange(10**6, 10**7)}k swap on /dev/{r.choice(DISKS)}2.  Priority:-2 extents:1 across:{r.randrange(10**6, 10**7)}k SS"),
    ("kernel", lambda r: f"oom_reaper: reaped process {pid(r)} (chrome), now anon-rss:0kB, file-rss:0kB, shmem-rss:0kB".replace("oom_reaper: reaped process", "process_vm: scanned process")),
    ("systemd[1]", lambda r: f"Started {r.choice(UNITS)} - Daily job."),
    ("systemd[1]", lambda r: f"Starting {r.choice(UNITS)}..."),
    ("systemd[1]", lambda r: f"Stopped {r.choice(UNITS)}."),
    ("systemd[1]", lambda r: f"{r.choice(UNITS)}: Deactivated successfully."),
    ("systemd[1]", lambda r: f"{r.choice(UNITS)}: Consumed {r.randrange(1, 999)}.{r.randrange(100):02d}s CPU time."),
    ("systemd[1]", lambda r: f"{r.choice(UNITS)}: Scheduled restart job, restart counter is at {r.randrange(1, 3)}."),
    ("systemd[1]", lambda r: f"Reached target {r.choice(['multi-user.target', 'timers.target', 'network-online.target'])} - Multi-User System."),
    ("systemd[1]", lambda r: f"Finished {r.choice(['logrotate.service', 'man-db.service', 'apt-daily.service'])} - Rotate log files."),
    ("systemd[1]", lambda r: f"{r.choice(UNITS)}: Succeeded."),
    ("systemd[1]", lambda r: f"Reloading requested from client PID {pid(r)} ('systemctl') (unit session-{r.randrange(1, 99)}.scope)..."),
    ("systemd-logind[{0}]", lambda r: f"New session {r.randrange(1, 999)} of user {r.choice(USERS)}."),
    ("systemd-logind[{0}]", lambda r: f"Session {r.randrange(1, 999)} logged out. Waiting for processes to exit."),
    ("systemd-logind[{0}]", lambda r: f"Removed session {r.randrange(1, 999)}."),
    ("systemd-journald[{0}]", lambda r: f"Journal started"),
    ("systemd-journald[{0}]", lambda r: f"Runtime Journal (/run/log/journal/{r.randrange(16**8):08x}) is {r.randrange(1, 9)}.0M, max {r.randrange(10, 99)}.5M, {r.randrange(10, 99)}.5M free."),
    ("systemd-oomd[{0}]", lambda r: f"Considered {r.randrange(1, 9)} cgroups for killing, top candidates were:"),
    ("sshd[{0}]", lambda r: f"Accepted publickey for {r.choice(USERS)} from {r.choice(ADDRESSES)} port {r.randrange(1024, 65535)} ssh2: ED25519 SHA256:YWJjZGVmZ2hpams"),
    ("sshd[{0}]", lambda r: f"Accepted password for {r.choice(USERS)} from {r.choice(ADDRESSES)} port {r.randrange(1024, 65535)} ssh2"),
    ("sshd[{0}]", lambda r: f"pam_unix(sshd:session): session opened for user {r.choice(USERS)}(uid={r.randrange(1000, 1010)}) by (uid=0)"),
    ("sshd[{0}]", lambda r: f"pam_unix(sshd:session): session closed for user {r.choice(USERS)}"),
    ("sshd[{0}]", lambda r: f"Received disconnect from {r.choice(ADDRESSES)} port {r.randrange(1024, 65535)}:11: disconnected by user"),
    ("sshd[{0}]", lambda r: f"Disconnected from user {r.choice(USERS)} {r.choice(ADDRESSES)} port {r.randrange(1024, 65535)}"),
    ("sshd[{0}]", lambda r: f"Server listening on 0.0.0.0 port 22."),
    ("sudo[{0}]", lambda r: f"    {r.choice(USERS)} : TTY=pts/{r.randrange(9)} ; PWD=/home/{r.choice(USERS)} ; USER=root ; COMMAND=/usr/bin/systemctl restart {r.choice(UNITS)}"),
    ("sudo[{0}]", lambda r: f"pam_unix(sudo:session): session opened for user root(uid=0) by {r.choice(USERS)}(uid=1000)"),
    ("sudo[{0}]", lambda r: f"pam_unix(sudo:session): session closed for user root"),
    ("CRON[{0}]", lambda r: f"({r.choice(USERS + ['root'])}) CMD (   cd / && run-parts --report /etc/cron.hourly)"),
    ("CRON[{0}]", lambda r: f"pam_unix(cron:session): session opened for user root(uid=0) by (uid=0)"),
    ("postfix/smtpd[{0}]", lambda r: f"connect from unknown[{r.choice(ADDRESSES)}]"),
    ("postfix/smtp[{0}]", lambda r: f"{r.randrange(16**10):010X}: to=<{r.choice(USERS)}@example.org>, relay=mx.example.org[{r.choice(ADDRESSES)}]:25, delay=0.{r.randrange(10, 99)}, dsn=2.0.0, status=sent (250 2.0.0 Ok: queued)"),
    ("postfix/qmgr[{0}]", lambda r: f"{r.randrange(16**10):010X}: removed"),
    ("nginx[{0}]", lambda r: f"{r.choice(ADDRESSES)} - - [24/Dec/2026:13:{r.randrange(60):02d}:{r.randrange(60):02d} +0000] \"GET /api/v1/status HTTP/1.1\" 200 {r.randrange(100, 9999)} \"-\" \"curl/7.88.1\""),
    ("nginx[{0}]", lambda r: f"{r.choice(ADDRESSES)} - - [24/Dec/2026:13:{r.randrange(60):02d}:{r.randrange(60):02d} +0000] \"POST /login HTTP/2.0\" 302 0 \"-\" \"Mozilla/5.0\""),
    ("NetworkManager[{0}]", lambda r: f"<info>  [1798{r.randrange(10**6):06d}.{r.randrange(10**4):04d}] device ({r.choice(IFACES)}): state change: ip-config -> ip-check (reason 'none', sys-iface-state: 'managed')"),
    ("NetworkManager[{0}]", lambda r: f"<info>  [1798{r.randrange(10**6):06d}.{r.randrange(10**4):04d}] dhcp4 ({r.choice(IFACES)}): state changed new lease, address={r.choice(ADDRESSES)}"),
    ("dhclient[{0}]", lambda r: f"DHCPACK of {r.choice(ADDRESSES)} from {r.choice(ADDRESSES)}"),
    ("chronyd[{0}]", lambda r: f"Selected source {r.choice(ADDRESSES)} (2.debian.pool.ntp.org)"),
    ("chronyd[{0}]", lambda r: f"System clock wrong by {r.randrange(1, 9)}.{r.randrange(10**6):06d} seconds"),
    ("smartd[{0}]", lambda r: f"Device: /dev/{r.choice(DISKS)} [SAT], SMART Usage Attribute: 194 Temperature_Celsius changed from {r.randrange(30, 40)} to {r.randrange(30, 40)}"),
    ("smartd[{0}]", lambda r: f"Device: /dev/{r.choice(DISKS)} [SAT], opened"),
    ("rsyslogd[{0}]", lambda r: f"[origin software=\"rsyslogd\" swVersion=\"8.2302.0\" x-pid=\"{pid(r)}\"] rsyslogd was HUPed"),
    ("postgres[{0}]", lambda r: f"LOG:  checkpoint complete: wrote {r.randrange(10, 9999)} buffers ({r.randrange(1, 99)}.{r.randrange(10)}%); 0 WAL file(s) added, 0 removed, 1 recycled; write={r.randrange(1, 300)}.{r.randrange(1000):03d} s"),
    ("postgres[{0}]", lambda r: f"LOG:  database system is ready to accept connections"),
    ("postgres[{0}]", lambda r: f"ERROR:  duplicate key value violates unique constraint \"users_email_key\""),
    ("dockerd[{0}]", lambda r: f"time=\"2026-12-24T13:{r.randrange(60):02d}:{r.randrange(60):02d}.{r.randrange(10**9):09d}Z\" level=info msg=\"ignoring event\" container={r.randrange(16**12):012x} module=libcontainerd namespace=moby topic=/tasks/delete type=\"*events.TaskDelete\""),
    ("containerd[{0}]", lambda r: f"time=\"2026-12-24T13:00:00Z\" level=info msg=\"shim disconnected\" id={r.randrange(16**12):012x}"),
    ("kubelet[{0}]", lambda r: f"I1224 13:{r.randrange(60):02d}:{r.randrange(60):02d}.{r.randrange(10**6):06d}    {pid(r)} kubelet_pods.go:{r.randrange(100, 2000)}] \"Clean up orphaned pod directories\""),
    ("myapp[{0}]", lambda r: f"processed {r.randrange(10**6)} records, 0 errors, {r.randrange(100)} warnings"),
    ("myapp[{0}]", lambda r: f"retrying upload of chunk {r.randrange(999)} to storage (attempt {r.randrange(2, 5)} of 5)"),
    ("myapp[{0}]", lambda r: f"error_log rotated to /var/log/myapp/error.log.{r.randrange(1, 9)}"),
    ("myapp[{0}]", lambda r: f"checked disk space: {r.randrange(10, 90)}% used on /srv/data, plenty left"),
    ("myapp[{0}]", lambda r: f"user {r.choice(USERS)} logged in from {r.choice(ADDRESSES)}"),
    ("myapp[{0}]", lambda r: f"request id={r.randrange(16**8):08x} took {r.randrange(1, 999)} ms (timeout is 30000 ms)"),
    ("apt-daily[{0}]", lambda r: f"Setting up {r.choice(PACKAGES)} (1.2-{r.randrange(1, 9)}) ..."),
    ("apt-daily[{0}]", lambda r: f"Unpacking {r.choice(PACKAGES)} (1.2-{r.randrange(1, 9)}) over (1.2-1) ..."),
    ("apt-daily[{0}]", lambda r: f"Processing triggers for man-db (2.11.2-2) ..."),
    ("dpkg[{0}]", lambda r: f"status installed {r.choice(PACKAGES)}:amd64 1.2-{r.randrange(1, 9)}"),
    ("dpkg[{0}]", lambda r: f"configure {r.choice(PACKAGES)}:amd64 1.2-{r.randrange(1, 9)} <none>"),
    ("unattended-upgrade[{0}]", lambda r: f"Packages that will be upgraded: {r.choice(PACKAGES)} {r.choice(PACKAGES)}"),
    ("unattended-upgrade[{0}]", lambda r: "All upgrades installed"),
    ("fwupd[{0}]", lambda r: "Firmware is up to date for the system firmware"),
    ("systemd-coredump[{0}]", lambda r: "Removed old coredump core.app.1000.4d2.1700000000.zst."),
    ("snapd[{0}]", lambda r: f"storehelpers.go:{r.randrange(100, 999)}: cannot refresh: snap has no updates available: \"core22\""),
    ("avahi-daemon[{0}]", lambda r: f"Registering new address record for {r.choice(ADDRESSES)} on {r.choice(IFACES)}.IPv4."),
    ("cupsd[{0}]", lambda r: "REQUEST localhost - - \"POST / HTTP/1.1\" 200 183 Renew-Subscription successful-ok"),
]


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    rng = random.Random(24)
    positives = []
    for rule, (sender, makers) in POSITIVES.items():
        # At least 15 lines a rule: every form under each of the line starts, then more.
        count = max(15, 3 * len(makers))
        for i in range(count):
            message = makers[i % len(makers)](rng).split("\n")[0]
            starts = prefixes(rng, sender or "_")
            start = starts[(i // len(makers)) % 3]
            if not sender:
                # The message names its own program: the start ends at the host.
                start = start.replace(" _: ", " ").replace("] ", "] ", 1)
            positives.append(f"{rule}\t{start}{message}")
    negatives = []
    while len(negatives) < 6000:
        sender, make = NEGATIVE_MESSAGES[len(negatives) % len(NEGATIVE_MESSAGES)]
        sender = sender.replace("{0}", str(pid(rng)))
        starts = prefixes(rng, sender)
        negatives.append(starts[rng.randrange(3)] + make(rng))
    (out / "positives.tsv").write_text("\n".join(positives) + "\n")
    (out / "negatives.txt").write_text("\n".join(negatives) + "\n")
    print(f"{len(positives)} positives, {len(negatives)} negatives")


if __name__ == "__main__":
    main()
