#!/usr/bin/env python3
"""Writes a SatNOGS DB text export of LINES frames for the whole-process benchmark:
mostly 74-byte beacons (75 with KISS's command byte), one short frame in eight, a time ten
seconds after the one before, every fourth with milliseconds.
Usage: bench/gen_satnogs.py LINES OUT"""
import random
import sys
from datetime import datetime, timedelta, timezone


def main():
    lines, out = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(1)
    # A few hundred distinct frames are enough: the reader does not look at repeats.
    beacons = [bytes(rng.randrange(256) for _ in range(74)).hex().upper() for _ in range(256)]
    shorts = [bytes(rng.randrange(256) for _ in range(20)).hex().upper() for _ in range(32)]
    t = datetime(2024, 3, 5, tzinfo=timezone.utc)
    with open(out, "w", newline="\n") as f:
        chunk = []
        for i in range(lines):
            t += timedelta(seconds=10)
            stamp = (t.strftime("%Y-%m-%dT%H:%M:%S.") + f"{i % 1000:03d}Z" if i % 4 == 0
                     else t.strftime("%Y-%m-%d %H:%M:%S"))
            frame = shorts[i % 32] if i % 8 == 7 else beacons[i % 256]
            chunk.append(f"{stamp}|{frame}\n")
            if len(chunk) == 65536:
                f.write("".join(chunk))
                chunk.clear()
        f.write("".join(chunk))


if __name__ == "__main__":
    main()
