#!/usr/bin/env python3
"""attacks: runs korvel and korvel-keys on inputs made to push their
bounds, and prints each run's time, peak memory (getrusage of the child)
and status beside the bound the manual gives for it.

    bench/attacks.py KORVEL KORVEL_KEYS [FOLDER]

FOLDER (default a new temporary folder) takes the inputs; the largest is
about 60 MB.
"""
import os
import sys
import tempfile
import threading
import time


def chunks(part, count, head=b"", tail=b""):
    """Yields `head`, `part` `count` times in pieces of about 1 MB, then
    `tail`: inputs are written a piece at a time, so that this process stays
    small (a spawned child's peak counts the memory of its parent)."""
    yield head
    per_piece = max(1, (1 << 20) // max(1, len(part)))
    while count > 0:
        n = min(count, per_piece)
        yield part * n
        count -= n
    yield tail


def run(args, folder, feed=None):
    """Runs `args` in `folder`; `feed` (name, pieces) is written into the
    FIFO `name` while it runs. Returns (seconds, peak MB, status)."""
    writer = None
    if feed:
        path = os.path.join(folder, feed[0])
        if os.path.exists(path):
            os.unlink(path)
        os.mkfifo(path)

        def write():
            with open(path, "wb") as fifo:
                for piece in feed[1]:
                    fifo.write(piece)

        writer = threading.Thread(target=write)
        writer.start()
    start = time.monotonic()
    # posix_spawn, not fork: a forked child's peak would count this
    # process's memory.
    here = os.getcwd()
    os.chdir(folder)
    try:
        null = os.open(os.devnull, os.O_WRONLY)
        pid = os.posix_spawn(args[0], args, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 1),
                                           (os.POSIX_SPAWN_DUP2, null, 2)])
        os.close(null)
    finally:
        os.chdir(here)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.monotonic() - start
    if writer:
        writer.join()
    return seconds, usage.ru_maxrss / 1024, os.waitstatus_to_exitcode(status)


def main():
    if len(sys.argv) < 3:
        print(__doc__, end="")
        sys.exit(2)
    korvel, keys = (os.path.abspath(p) for p in sys.argv[1:3])
    folder = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp()
    os.makedirs(folder, exist_ok=True)

    def write(name, pieces):
        with open(os.path.join(folder, name), "wb") as f:
            for piece in pieces:
                f.write(piece)

    # What a child that does nothing peaks at: this process's share.
    rows = [("/bin/true (this process's share of each peak)", "",
             run(["/bin/true"], folder))]
    write("a.dat", [b"#a#"])
    # Header names that match nothing, many groups of them: the hints keep
    # at most 1 MB of them.
    groups = 3 * 10**6
    write("groups.arr", chunks(b"z, 1\n0\n", groups, tail=b"a, 1\n1\n"))
    rows.append((f"{groups} groups that match nothing", "about 6 MB",
                 run([korvel, "/Da", "/Agroups", "/C1", "/Oo"], folder)))
    # Empty names from a FIFO whose end comes inside the header.
    names = 4 * 10**7
    rows.append((f"{names} empty names from a FIFO, cut short",
                 "4 MB + 2 x 40 MB (the header, a byte a name)",
                 run([korvel, "/Da", "/Aempty", "/C1", "/Oo"], folder,
                     ("empty.arr", chunks(b"/", names)))))
    # A sweep of many lines: time in proportion to them.
    for lines in (20000, 80000, 1000000):
        write(f"sweep{lines}.key",
              (b"sweep\n" if k < 0 else b"v%d 1\n" % k
               for k in range(-1, lines)))
        rows.append((f"a sweep of {lines} one-value lines", "linear time",
                     run([keys, "-o", f"sweep{lines}.arr", f"sweep{lines}.key"],
                         folder)))
    # Texts that alternate: each distinct text is kept once.
    rows_of_texts = 8388609
    write("texts.dat", [b"#t#"])
    write("texts.arr", chunks(b'"a"\n"b"\n', rows_of_texts // 2,
                              b"t, 8388609\n", b'"a"\n'))
    rows.append((f"{rows_of_texts} rows of two texts by turns",
                 "4 MB + 4 bytes a row",
                 run([korvel, "/Dtexts", "/Atexts", "--count=all", "--frames=1",
                      "/Oo", "--text"], folder)))
    print(f"{'input':48} {'seconds':>8} {'peak MB':>8} {'status':>6}  bound")
    for what, bound, (seconds, peak, status) in rows:
        print(f"{what:48} {seconds:8.2f} {peak:8.1f} {status:6}  {bound}")


if __name__ == "__main__":
    main()
