#!/usr/bin/env python3
"""compare_runs: runs two korvel binaries on the same random inputs and
checks that they give byte for byte the same standard output, standard
error, status and files. Each case has a random data file (references with
names of mixed case and length, comments of the I and P rules, other
REPLACE MARKs), a random array file (every value form: signs, integers,
points at either end, exponents, leading zeros, long digit strings, values
tiny, huge and too large, comments between groups and rows, bad values
now and then), a random decimals count or none, naming and old script.

    bench/compare_runs.py OLD_KORVEL NEW_KORVEL [CASES] [SEED]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile


def name(rng):
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789"
    length = rng.choice([1, 2, 3, 5, 8, 15, 16, 19, 20, 24])
    return rng.choice("abcxyzABC") + "".join(
        rng.choice(letters) for _ in range(length - 1))


def value(rng):
    form = rng.randrange(16)
    sign = rng.choice(["", "", "-", "+"])
    digits = lambda n: "".join(rng.choice("0123456789") for _ in range(n))
    if form == 0:
        return sign + digits(rng.randint(1, 8))
    if form == 1:
        return sign + digits(rng.randint(1, 7)) + "." + digits(rng.randint(1, 7))
    if form == 2:
        return sign + "." + digits(rng.randint(1, 9))
    if form == 3:
        return sign + digits(rng.randint(1, 4)) + "."
    if form == 4:
        e = rng.choice("eE") + rng.choice(["", "-", "+"])
        return sign + digits(rng.randint(1, 3)) + "." + digits(2) + e + str(
            rng.randint(0, 34))
    if form == 5:
        return sign + "0" * rng.randint(1, 6) + digits(rng.randint(1, 4))
    if form == 6:
        return sign + digits(rng.randint(8, 30)) + "." + digits(rng.randint(0, 30))
    if form == 7:
        return sign + "0." + "0" * rng.randint(3, 44) + digits(rng.randint(1, 5))
    if form == 8:
        return sign + "3.4028235e38"
    if form == 9:
        return sign + rng.choice(["0.0005", "0.0015", "2.0005", "0.5", "1.5",
                                  "0.0625", "0", "0.000", "1e-46", "1.4e-45"])
    if form == 10 and rng.random() < 0.02:
        return rng.choice(["4e38", "1e39", "x", "1.2.3", "--1", "e5", "."])
    if form == 11:
        return sign + digits(rng.randint(1, 2)) + "e"
    return sign + digits(rng.randint(1, 5)) + "." + digits(rng.randint(1, 4))


def make_case(rng):
    # Now and then a large case: headers longer than the reader looks up at
    # once, and scenes of enough references to be put together ahead; and
    # now and then one of enough scenes to be checked while the array file
    # is read.
    large = rng.random() < 0.1
    many = not large and rng.random() < 0.05
    names = list({name(rng) for _ in range(rng.randint(1, 60 if large else 12))})
    mark = rng.choice(["#"] * 6 + ["@", "$"])
    rule = rng.choice(["", "", "/IDKB", "/IVORT", "/IQRT", "/I{}", "/P"])
    # Text with marks in comments or strings only now and then, so that
    # most runs get to their scene files.
    plain = ["x = ", " <", ", ", ">\n", " ", "\n", "text", "{ c }", "/* d */"]
    marked = ["{ c #a# }", "/* #b# */", "// #c#\n", "\"#s#\"", "# "]
    stray = rng.random() < 0.15
    pieces = []
    for _ in range(rng.randint(4000, 6000) if large else rng.randint(1, 40)):
        pieces.append(rng.choice(plain + marked if stray else plain))
        pieces.append(mark + rng.choice(names) + mark)
    data = "".join(pieces)
    scenes = rng.randint(1024, 1200) if many else rng.randint(1, 25)
    groups = []
    left = names[:]
    rng.shuffle(left)
    while left:
        k = rng.randint(1, len(left))
        groups.append(left[:k])
        left = left[k:]
    lines = []
    if rng.random() < 0.3:
        lines.append("# a comment #")
    for group in groups:
        rows = scenes
        if rng.random() < 0.1:
            rows += rng.choice([2, -1 if scenes > 1 else 0])
        # A header name of 20 bytes or more matches nothing, or is too long.
        cased = [(n.upper() if rng.random() < 0.2 else n)[:19]
                 for n in group]
        lines.append("/".join(cased) + ", " + str(rows))
        for r in range(rows):
            if rng.random() < 0.05:
                lines.append("# row %d #" % r)
            lines.append(rng.choice([" ", "  ", "\t"]).join(
                value(rng) for _ in group))
    array = "\n".join(lines) + rng.choice(["\n", "", "\n\n"])
    args = ["/Dd", "/Aa", "/C%d" % scenes, "/Os"]
    if rule:
        args.append(rule)
    if mark != "#":
        args.append("/R" + mark)
    if rng.random() < 0.8:
        args.append("/F%d" % rng.randint(0, 9))
    if rng.random() < 0.3:
        args.append(rng.choice(["/NA", "/NN"]))
    script = None
    if rng.random() < 0.2:
        script = "echo #\nrender #.dat\n"
        args.append("/Sold")
    return data, array, args, script


def run(binary, folder, data, array, args, script):
    os.mkdir(folder)
    with open(os.path.join(folder, "d.dat"), "w", newline="") as f:
        f.write(data)
    with open(os.path.join(folder, "a.arr"), "w", newline="") as f:
        f.write(array)
    if script is not None:
        with open(os.path.join(folder, "old.bat"), "w", newline="") as f:
            f.write(script)
    got = subprocess.run([binary] + args, cwd=folder, stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=60)
    files = {}
    for entry in sorted(os.listdir(folder)):
        with open(os.path.join(folder, entry), "rb") as f:
            files[entry] = f.read()
    return got.returncode, got.stdout, got.stderr, files


def main():
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    cases = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    root = tempfile.mkdtemp(prefix="korvel-compare-")
    differ = 0
    statuses = {}
    for k in range(cases):
        case = make_case(rng)
        a = run(old, os.path.join(root, "%d-old" % k), *case)
        b = run(new, os.path.join(root, "%d-new" % k), *case)
        statuses[a[0]] = statuses.get(a[0], 0) + 1
        if a != b:
            differ += 1
            print("case %d differs: %s" % (k, " ".join(case[2])))
            if differ > 5:
                break
        else:
            shutil.rmtree(os.path.join(root, "%d-old" % k))
            shutil.rmtree(os.path.join(root, "%d-new" % k))
    print("%d cases, %d differ; statuses %s" % (k + 1, differ, statuses))
    if differ == 0:
        shutil.rmtree(root)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
