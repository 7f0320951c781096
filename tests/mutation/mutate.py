#!/usr/bin/env python3
"""Mutation testing of the exact core and the safety code.

Each mutant is one small change of one line of a subject file, made by the
operators the well-known tools use: a relational or arithmetic operator
replaced, a logical one swapped, a constant off by one, halved or doubled,
a condition negated, a statement deleted, a `+ 1` removed. Each is built
in a build tree of its own and run against the tests that cover its file;
a mutant the compiler refuses does not count. The subjects and their tests
are listed in subjects.json, the mutants known to change nothing in
equivalent/ (a list a subject, each mutant with why), and the mutants
every change must still be caught on in matter/ (a list a subject).

  mutate.py run [--jobs N] [--only FILE...] [--reports DIR] [--survivors]
      every mutant of every subject (or of those named); writes a report a
      subject in DIR (default tests/mutation/reports) with the outcome of
      each mutant beside it (FILE.results.json), and the summary of all
      subjects, and says the score. With --survivors, only the mutants
      that survived the last run, or are new, are run again (tests added
      since kill mutants, they do not revive them). With --sanitize, the
      trees are built with the address and undefined-behaviour sanitizers:
      a second pass over the survivors catches those that read or write
      out of bounds without changing a result.
  mutate.py matter [--jobs N]
      each mutant of the lists in matter/, one at a time: each must fail
      a test.
  mutate.py list [--only FILE...]
      the mutants, one a line, as the lists name them.
  mutate.py survivors [--only FILE...]
      those of them that survived the last run (or were not run), and are
      not listed as changing nothing.

A mutant is named by its file, the text of the line it changes and what
that line becomes, so that a name holds when code moves about a file.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
PROGRAMS = ["mossel", "mosview", "moscheck", "mosdec"]
# Each tree builds with this many compilers: the trees build side by side,
# and a compiler of the largest files takes a gigabyte.
BUILD_JOBS = 2

# ---------------------------------------------------------------------------
# The mutants of a line


def code_spans(line):
    """The parts of the line that are code: not in a string or character
    literal, not in a // comment. Gives (start, end) pairs."""
    spans, start, i, quote = [], 0, 0, None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                i += 2
                continue
            if c == quote:
                quote = None
                start = i + 1
        elif c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and line[i - 1].isalnum():
                i += 1
                continue
            spans.append((start, i))
            quote = c
        elif line.startswith("//", i):
            spans.append((start, i))
            return [s for s in spans if s[1] > s[0]]
        i += 1
    if not quote:
        spans.append((start, len(line)))
    return [s for s in spans if s[1] > s[0]]


# Binary operators written with a blank on each side, as the code is laid
# out: a template's angle brackets are not.
SWAPS = [
    (" < ", [" <= ", " > "]),
    (" <= ", [" < ", " > "]),
    (" > ", [" >= ", " < "]),
    (" >= ", [" > ", " < "]),
    (" == ", [" != "]),
    (" != ", [" == "]),
    (" + ", [" - "]),
    (" - ", [" + "]),
    (" * ", [" / "]),
    (" / ", [" * "]),
    (" && ", [" || "]),
    (" || ", [" && "]),
    (" += ", [" -= "]),
    (" -= ", [" += "]),
    (" & ", [" | "]),
    (" | ", [" & "]),
    (" << ", [" >> "]),
    (" >> ", [" << "]),
]

NUMBER = re.compile(
    r"(?<![\w.])(0[xX][0-9a-fA-F']+(?:\.[0-9a-fA-F]*)?(?:[pP][+-]?\d+)?|\d[\d']*(?:\.\d*)?(?:[eE][+-]?\d+)?)"
    r"([uUlLfF]*)(?![\w.])"
)

DECLARATION = re.compile(
    r"^\s*(?:const |constexpr |static |inline |auto |unsigned |signed |struct |enum |using |typedef |template"
    r"|return\b|case\b|default\b|namespace\b|public:|private:|else\b|do\b|#|[A-Za-z_][\w:<>,\s*&]*\s[*&]?[A-Za-z_]\w*\s*(?:[=({\[;]|$))"
)


def constant_mutants(text):
    """Each literal off by one (an integer), or halved and doubled (a float,
    its power of two for a hexadecimal one)."""
    out = []
    for m in NUMBER.finditer(text):
        literal, suffix = m.group(1), m.group(2)
        plain = literal.replace("'", "")
        replacements = []
        hexfloat = re.fullmatch(r"(0[xX][0-9a-fA-F]*(?:\.[0-9a-fA-F]*)?)[pP]([+-]?\d+)", plain)
        if hexfloat:
            e = int(hexfloat.group(2))
            replacements = [f"{hexfloat.group(1)}p{e - 1}", f"{hexfloat.group(1)}p{e + 1}"]
        elif re.fullmatch(r"0[xX][0-9a-fA-F]+", plain) and "f" not in suffix.lower():
            v = int(plain, 16)
            replacements = [hex(v + 1)] + ([hex(v - 1)] if v > 0 else [])
        elif re.fullmatch(r"\d+", plain) and "f" not in suffix.lower():
            v = int(plain)
            replacements = [str(v + 1)] + ([str(v - 1)] if v > 0 else [])
        else:
            try:
                v = float(plain)
            except ValueError:
                continue
            if v == 0:
                replacements = ["1.0"]
            else:
                replacements = [repr(v * 2), repr(v / 2)]
        for r in replacements:
            out.append((m.start(), m.end(), r + suffix, "constant"))
    return out


def matching_paren(text, open_at):
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def line_mutants(line):
    """The mutated lines of one line of code, each with its operator."""
    stripped = line.strip()
    if not stripped or stripped.startswith(("//", "#", "*", "/*")) or "static_assert" in line:
        return []
    found = []
    spans = code_spans(line)

    def in_code(start, end):
        return any(a <= start and end <= b for a, b in spans)

    for old, news in SWAPS:
        at = line.find(old)
        while at != -1:
            if in_code(at, at + len(old)):
                for new in news:
                    found.append((at, at + len(old), new, "operator"))
            at = line.find(old, at + 1)
    for a, b in spans:
        for start, end, new, kind in constant_mutants(line[a:b]):
            found.append((a + start, a + end, new, kind))
    # A + 1 or - 1 taken away.
    for m in re.finditer(r" [+-] 1(?![\w.])", line):
        if in_code(m.start(), m.end()):
            found.append((m.start(), m.end(), "", "plus one"))
    # A condition negated.
    for m in re.finditer(r"\b(if|while) \(", line):
        open_at = m.end() - 1
        close = matching_paren(line, open_at)
        if close > 0 and in_code(open_at, close):
            found.append((open_at, close + 1, "(!" + line[open_at : close + 1] + ")", "negation"))
    # A negation taken away.
    for m in re.finditer(r"(?<![!=<>])!(?!=)", line):
        if in_code(m.start(), m.end()):
            found.append((m.start(), m.end(), "", "negation"))
    mutants = []
    seen = set()
    for start, end, new, kind in found:
        mutated = line[:start] + new + line[end:]
        if mutated != line and mutated not in seen:
            seen.add(mutated)
            mutants.append((mutated, kind))
    # The statement deleted: a whole line that is one statement and no
    # declaration.
    if stripped.endswith(";") and not DECLARATION.match(line) and stripped.count(";") == 1:
        indent = line[: len(line) - len(line.lstrip())]
        mutants.append((indent + ";" + line[len(line.rstrip()) :], "deletion"))
    elif stripped in ("break;", "continue;"):
        indent = line[: len(line) - len(line.lstrip())]
        mutants.append((indent + ";", "deletion"))
    return mutants


def file_mutants(path, source=None):
    """Every mutant of the file: (line index, original line, mutated, kind,
    context). The context is the line before, where the line's text is
    found more than once in the file, to tell them apart; else None."""
    with open(os.path.join(source or SOURCE, path), encoding="utf-8") as f:
        lines = f.read().split("\n")
    counts = {}
    for line in lines:
        counts[line.strip()] = counts.get(line.strip(), 0) + 1
    out = []
    in_block_comment = False
    for i, line in enumerate(lines):
        s = line.strip()
        if in_block_comment:
            if "*/" in s:
                in_block_comment = False
            continue
        if s.startswith("/*") and "*/" not in s:
            in_block_comment = True
            continue
        context = previous_code_line(lines, i) if counts[s] > 1 else None
        for mutated, kind in line_mutants(line):
            out.append((i, line, mutated, kind, context))
    return out


def previous_code_line(lines, i):
    for j in range(i - 1, -1, -1):
        if lines[j].strip():
            return lines[j].strip()
    return ""


def mutant_name(path, original, mutated, context=None):
    name = [path, original.strip(), mutated.strip()]
    if context is not None:
        name.append(context)
    return json.dumps(name, ensure_ascii=False)


# ---------------------------------------------------------------------------
# Trees to build mutants in


class Tree:
    """A copy of the source and a build of it, for one worker."""

    def __init__(self, root, sanitize=False):
        self.root = root
        self.sanitize = sanitize
        self.source = os.path.join(root, "src")
        self.build = os.path.join(root, "build")

    def make(self, log, targets):
        if not os.path.isdir(self.source):
            shutil.copytree(
                SOURCE,
                self.source,
                ignore=shutil.ignore_patterns("build", ".git", "node_modules", "reports"),
                symlinks=True,
            )
        if not os.path.isdir(self.build):
            subprocess.run(
                ["cmake", "-S", self.source, "-B", self.build, "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=" + ("RelWithDebInfo" if self.sanitize else "Release"),
                 "-DMOS_SANITIZE=" + ("ON" if self.sanitize else "OFF"),
                 "-DMOS_WERROR=OFF", "-DMOS_BUILD_BENCH=OFF", "-DMOS_WITH_SDL=OFF", "-DMOS_IPO=OFF"],
                check=True, stdout=log, stderr=log)
        subprocess.run(["cmake", "--build", self.build, "-j", str(BUILD_JOBS), "--target", *targets], check=True,
                       stdout=log, stderr=log)


# ---------------------------------------------------------------------------
# What a mutant of the output code may do to the machine: its tests write
# to /dev/full, /dev/null and /dev/stdout, and a mutant that takes one for a
# regular file renames a file over it, or changes its mode. The entries of
# /dev are noted before the runs and put back after each mutant's tests.

DEVICES = "/dev"


def device_entries():
    entries = {}
    for name in os.listdir(DEVICES):
        path = os.path.join(DEVICES, name)
        try:
            st = os.lstat(path)
        except OSError:
            continue
        target = os.readlink(path) if os.path.islink(path) else None
        entries[path] = (st.st_mode, st.st_rdev, target)
    return entries


DEVICES_BEFORE = {}
DEVICES_LOCK = threading.Lock()


def put_devices_back():
    """Puts back what a mutant changed of /dev's entries; gives the paths."""
    import stat as st_kind
    changed = []
    with DEVICES_LOCK:
        for path, (mode, rdev, target) in DEVICES_BEFORE.items():
            try:
                st = os.lstat(path)
                now = (st.st_mode, st.st_rdev, os.readlink(path) if os.path.islink(path) else None)
            except OSError:
                now = None
            if now == (mode, rdev, target):
                continue
            changed.append(path)
            try:
                if now is not None and (now[2] is not None or not st_kind.S_ISCHR(now[0]) or now[1] != rdev):
                    os.unlink(path)
                    now = None
                if target is not None:
                    if now is None:
                        os.symlink(target, path)
                elif st_kind.S_ISCHR(mode) or st_kind.S_ISBLK(mode):
                    if now is None:
                        os.mknod(path, mode, rdev)
                    os.chmod(path, st_kind.S_IMODE(mode))
            except OSError as e:
                print(f"mutate.py: cannot put {path} back: {e}", file=sys.stderr)
    return changed


def run_tests(tree, tests, timeout):
    """0 when every test passes, 1 when one fails, 2 on a timeout."""
    for entry in tests:
        binary, _, pattern = entry.partition(":")
        command = [os.path.join(tree.build, "bin", binary)]
        if pattern:
            command.append("--gtest_filter=" + pattern)
        command.append("--gtest_brief=1")
        try:
            done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout,
                                  start_new_session=True, cwd=tree.build)
        except subprocess.TimeoutExpired:
            return 2
        if done.returncode != 0:
            return 1
    return 0


def targets_of(subject):
    binaries = sorted({t.partition(":")[0] for t in subject["tests"]})
    return binaries + (PROGRAMS if subject.get("programs", True) else [])


def try_mutant(tree, path, index, mutated, subject, timeout):
    """What became of one mutant: killed, survived, timeout (killed too) or
    refused (it does not compile)."""
    full = os.path.join(tree.source, path)
    with open(full, encoding="utf-8") as f:
        original = f.read()
    lines = original.split("\n")
    lines[index] = mutated
    try:
        with open(full, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        built = subprocess.run(["cmake", "--build", tree.build, "-j", str(BUILD_JOBS), "--target", *targets_of(subject)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if built.returncode != 0:
            return "refused"
        code = run_tests(tree, subject["tests"], timeout)
        for path in put_devices_back():
            print(f"mutate.py: {path} changed by a mutant of {os.path.basename(full)}, put back", file=sys.stderr)
        return {0: "survived", 1: "killed", 2: "timeout"}[code]
    finally:
        with open(full, "w", encoding="utf-8") as f:
            f.write(original)


# ---------------------------------------------------------------------------
# The lists kept beside the script


def load_subjects():
    with open(os.path.join(HERE, "subjects.json"), encoding="utf-8") as f:
        return json.load(f)


def load_named(name):
    """Mutant names from a list, or from every list in a folder of them,
    each with the text after it (# ...)."""
    named = {}
    path = os.path.join(HERE, name)
    files = ([os.path.join(path, f) for f in sorted(os.listdir(path)) if f.endswith(".txt")] if os.path.isdir(path)
             else [path] if os.path.exists(path) else [])
    for file in files:
        with open(file, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if not line.startswith("["):
                    continue
                end = line.index("] ") + 1 if "] " in line else len(line)
                key = json.dumps(json.loads(line[:end]), ensure_ascii=False)
                named[key] = line[end:].strip().lstrip("#").strip()
    return named


def locate(path, original, mutated, context=None):
    """The index of the line a named mutant changes, and the line it
    becomes; None when the line is gone or no longer one of its kind."""
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        lines = f.read().split("\n")
    at = [i for i, line in enumerate(lines) if line.strip() == original
          and (context is None or previous_code_line(lines, i) == context)]
    if len(at) != 1:
        return None, None
    line = lines[at[0]]
    indent = line[: len(line) - len(line.lstrip())]
    return at[0], indent + mutated


# ---------------------------------------------------------------------------


def make_trees(jobs, log_dir, subjects, sanitize=False):
    """One tree a job, each built as far as the subjects' tests need; with
    the address and undefined-behaviour sanitizers where asked."""
    DEVICES_BEFORE.update(device_entries())
    base = os.environ.get("MOS_MUTATION_DIR") or os.path.join(SOURCE, "build", "mutation")
    trees = [Tree(os.path.join(base, f"tree{i}" + ("-sanitized" if sanitize else "")), sanitize) for i in range(jobs)]
    targets = sorted({t for subject in subjects.values() for t in targets_of(subject)})

    def make(tree):
        with open(os.path.join(log_dir, os.path.basename(tree.root) + ".log"), "w") as log:
            tree.make(log, targets)

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(make, trees))
    return trees


def run_all(trees, work, timeouts):
    """work: (key, path, index, mutated, subject); gives key -> outcome."""
    free = list(trees)
    lock = threading.Lock()
    results = {}
    done = [0]

    def one(item):
        key, path, index, mutated, subject = item
        with lock:
            tree = free.pop()
        try:
            outcome = try_mutant(tree, path, index, mutated, subject, timeouts[path])
        finally:
            with lock:
                free.append(tree)
                done[0] += 1
                if done[0] % 50 == 0:
                    print(f"  {done[0]} of {len(work)} mutants", file=sys.stderr, flush=True)
        return key, outcome

    with concurrent.futures.ThreadPoolExecutor(len(trees)) as pool:
        for key, outcome in pool.map(one, work):
            results[key] = outcome
    return results


def baseline_timeouts(tree, subjects):
    timeouts = {}
    for path, subject in subjects.items():
        start = time.monotonic()
        if run_tests(tree, subject["tests"], 600) != 0:
            sys.exit(f"mutate.py: the tests of {path} fail without a mutant")
        timeouts[path] = max(30.0, 5 * (time.monotonic() - start))
    return timeouts


def subject_file(path, suffix):
    return path.replace("/", "_") + suffix


def load_results(reports, path):
    """The outcome of each mutant of a subject from its last run."""
    results_path = os.path.join(reports, subject_file(path, ".results.json"))
    if not os.path.exists(results_path):
        return {}
    with open(results_path, encoding="utf-8") as f:
        return json.load(f)


def write_report(reports, path, subject, results, equivalent):
    """The subject's report from its results; gives its counts."""
    rows = []
    counts = {"killed": 0, "survived": 0, "equivalent": 0, "refused": 0, "not run": 0}
    for index, original, mutated, kind, context in file_mutants(path):
        key = mutant_name(path, original, mutated, context)
        outcome = "equivalent" if key in equivalent else results.get(key, "not run")
        if outcome == "timeout":
            outcome = "killed"
        counts[outcome] += 1
        if outcome in ("survived", "equivalent", "not run"):
            why = equivalent.get(key, "")
            rows.append(f"- {outcome}: line {index + 1} ({kind}): `{original.strip()}` → `{mutated.strip()}`"
                        + (f" — {why}" if why else ""))
    counted = counts["killed"] + counts["survived"]
    score = 100.0 * counts["killed"] / counted if counted else 100.0
    with open(os.path.join(reports, subject_file(path, ".md")), "w", encoding="utf-8") as f:
        f.write(f"# Mutants of `{path}`\n\n")
        f.write(f"{counts['killed']} killed, {counts['survived']} survived, {counts['equivalent']} equivalent, "
                f"{counts['refused']} refused by the compiler (not counted)"
                + (f", {counts['not run']} not run yet" if counts["not run"] else "") + f"; score {score:.1f} %.\n")
        f.write("Tests: " + ", ".join(f"`{t}`" for t in subject["tests"]) + "\n\n")
        f.write("\n".join(rows) + ("\n" if rows else ""))
    return counts


def command_run(args):
    all_subjects = load_subjects()
    subjects = {p: s for p, s in all_subjects.items() if not args.only or p in args.only}
    equivalent = load_named("equivalent")
    reports = args.reports or os.path.join(HERE, "reports")
    os.makedirs(reports, exist_ok=True)
    earlier = {path: load_results(reports, path) for path in subjects}
    log_dir = tempfile.mkdtemp(prefix="mutation-logs-")
    trees = make_trees(args.jobs, log_dir, subjects, args.sanitize)
    timeouts = baseline_timeouts(trees[0], subjects)
    work = []
    for path, subject in subjects.items():
        for index, original, mutated, kind, context in file_mutants(path):
            key = mutant_name(path, original, mutated, context)
            if key in equivalent:
                continue
            if args.survivors and earlier[path].get(key, "survived") != "survived":
                continue
            work.append((key, path, index, mutated, subject))
    print(f"mutate.py: {len(work)} mutants of {len(subjects)} files on {len(trees)} trees", file=sys.stderr)
    outcomes = run_all(trees, work, timeouts)
    for path in subjects:
        results = dict(earlier[path]) if args.survivors else {}
        results.update({k: v for k, v in outcomes.items() if json.loads(k)[0] == path})
        with open(os.path.join(reports, subject_file(path, ".results.json")), "w", encoding="utf-8") as f:
            json.dump(results, f, indent=0, ensure_ascii=False, sort_keys=True)
    # The summary of every subject, from the results each has.
    totals = {"killed": 0, "survived": 0, "equivalent": 0, "refused": 0, "not run": 0}
    summary = []
    for path, subject in all_subjects.items():
        counts = write_report(reports, path, subject, load_results(reports, path), equivalent)
        for k in counts:
            totals[k] += counts[k]
        counted = counts["killed"] + counts["survived"]
        score = 100.0 * counts["killed"] / counted if counted else 100.0
        summary.append(f"| `{path}` | {counted + counts['equivalent']} | {counts['killed']} | {counts['survived']} | "
                       f"{counts['equivalent']} | {counts['refused']} | {score:.1f} % |")
    counted = totals["killed"] + totals["survived"]
    score = 100.0 * totals["killed"] / counted if counted else 100.0
    with open(os.path.join(reports, "README.md"), "w", encoding="utf-8") as f:
        f.write("# Mutation score\n\nWritten by `tests/mutation/mutate.py run`: each subject's mutants that compile, "
                "killed by its tests, surviving, or listed as changing nothing (`equivalent/`) with why. "
                "The score leaves out the equivalent and those the compiler refuses.\n\n")
        f.write("| file | mutants | killed | survived | equivalent | refused | score |\n|---|---|---|---|---|---|---|\n")
        f.write("\n".join(summary) + "\n")
        f.write(f"| all | {counted + totals['equivalent']} | {totals['killed']} | {totals['survived']} | "
                f"{totals['equivalent']} | {totals['refused']} | {score:.1f} % |\n")
    print(f"mutate.py: {totals['killed']} killed, {totals['survived']} survived, {totals['equivalent']} equivalent, "
          f"{totals['refused']} refused: {score:.1f} %", file=sys.stderr)
    return 0


def command_matter(args):
    subjects = load_subjects()
    matter = load_named("matter")
    work, problems = [], []
    for key in matter:
        path, original, mutated, *context = json.loads(key)
        if path not in subjects:
            problems.append(f"{path}: not a subject")
            continue
        index, line = locate(path, original, mutated, context[0] if context else None)
        if index is None:
            problems.append(f"{key}: its line is not in {path} once")
            continue
        work.append((key, path, index, line, subjects[path]))
    if not work:
        for p in problems:
            print("  " + p, file=sys.stderr)
        print(f"mutate.py: no mutant that matters to run, {len(problems)} problems", file=sys.stderr)
        return 1 if problems else 0
    log_dir = tempfile.mkdtemp(prefix="mutation-logs-")
    used = {p: subjects[p] for p in {w[1] for w in work}}
    trees = make_trees(min(args.jobs, max(1, len(work))), log_dir, used)
    timeouts = baseline_timeouts(trees[0], used)
    results = run_all(trees, work, timeouts)
    for key, outcome in sorted(results.items()):
        if outcome == "survived":
            problems.append(f"{key}: no test fails")
        elif outcome == "refused":
            problems.append(f"{key}: does not compile")
    print(f"mutate.py: {len(work)} mutants that matter, {len(problems)} problems", file=sys.stderr)
    for p in problems:
        print("  " + p, file=sys.stderr)
    return 1 if problems else 0


def command_survivors(args):
    reports = args.reports or os.path.join(HERE, "reports")
    equivalent = load_named("equivalent")
    for path in load_subjects():
        if args.only and path not in args.only:
            continue
        results = load_results(reports, path)
        for index, original, mutated, kind, context in file_mutants(path):
            key = mutant_name(path, original, mutated, context)
            if key not in equivalent and results.get(key, "not run") in ("survived", "not run"):
                print(key, f"# {kind}, line {index + 1}")
    return 0


def command_list(args):
    subjects = load_subjects()
    for path in subjects:
        if args.only and path not in args.only:
            continue
        for index, original, mutated, kind, context in file_mutants(path):
            print(mutant_name(path, original, mutated, context), f"# {kind}, line {index + 1}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("run", "matter", "list", "survivors"):
        p = sub.add_parser(name)
        p.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
        p.add_argument("--only", nargs="*")
        p.add_argument("--reports")
        p.add_argument("--survivors", action="store_true")
        p.add_argument("--sanitize", action="store_true")
    args = parser.parse_args()
    return {"run": command_run, "matter": command_matter, "list": command_list,
            "survivors": command_survivors}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
