#!/usr/bin/env python3
"""Interleaved rounds of commands, each run measured on its own.

    rounds.py DIR ROUNDS PREPARE NAME=COMMAND...

Runs every command once per round in DIR (PREPARE, a shell line, before
each run, outside the timing), after one untimed warm-up round; each round
starts with the command the last one ended with, so that none always
follows another. Each run gives its wall time and its CPU time (user and
system, every thread), taken from the process itself (wait4), and the
one-minute load average at its start. Peak resident memory is taken after
the rounds, from three runs of each command under /usr/bin/time: a child
forked from this interpreter would count the interpreter's memory too.

Prints one line per command, in the order given:
    NAME wall_median cpu_median peak_kb_max wall_min wall_max
and a last line
    load load_min load_median load_max
Times in seconds. The ratio of two commands is best taken from their
medians of one call: the machine's speed drifts alike for all of them.
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def measure(directory, command):
    words = shlex.split(command)
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(directory)
            devnull = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(devnull, fd)
            os.execvp(words[0], words)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        print(f"rounds: {command} failed", file=sys.stderr)
    return wall, usage.ru_utime + usage.ru_stime


def peak_kb(directory, prepare, command):
    peak = 0
    for _ in range(3):
        if prepare:
            subprocess.run(prepare, shell=True, cwd=directory, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        done = subprocess.run(["/usr/bin/time", "-f", "%M"] + shlex.split(command), cwd=directory,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, check=False)
        lines = done.stderr.strip().splitlines()
        if lines and lines[-1].isdigit():
            peak = max(peak, int(lines[-1]))
    return peak


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    directory, rounds, prepare = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    commands = [word.split("=", 1) for word in sys.argv[4:]]
    runs = {name: [] for name, _ in commands}
    loads = []
    for round_number in range(rounds + 1):
        k = round_number % len(commands)
        for name, command in commands[k:] + commands[:k]:
            if prepare:
                subprocess.run(prepare, shell=True, cwd=directory, check=False,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            load = load_average()
            figures = measure(directory, command)
            if round_number > 0:  # the first round only warms the cache
                runs[name].append(figures)
                loads.append(load)
    for name, _ in commands:
        walls = [r[0] for r in runs[name]]
        cpus = [r[1] for r in runs[name]]
        peak = peak_kb(directory, prepare, dict(commands)[name])
        print(f"{name} {statistics.median(walls):.6f} {statistics.median(cpus):.6f} {peak} "
              f"{min(walls):.6f} {max(walls):.6f}")
    print(f"load {min(loads):.2f} {statistics.median(loads):.2f} {max(loads):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
