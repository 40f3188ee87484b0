#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/<harness>/ (run from anywhere; rewrites them).

The seeds are small on purpose: pieces of the sample logs and hand-made logs that reach
each framing and decoding case, so the fuzzer starts from deep inputs instead of having to
find the frame layout itself.
"""
import pathlib
import re
import shutil

FUZZ = pathlib.Path(__file__).resolve().parent
ROOT = FUZZ.parent
FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD
PAYLOAD_START = 21  # after the AX.25 header: the first field's position


def beacon_length() -> int:
    """kBeaconLength: where the field that ends last ends, from the rows of the field table."""
    table = (ROOT / "src" / "state" / "FieldTable.h").read_text()
    widths = {"U8": 1, "U16BE": 2, "S16BE": 2, "U32BE": 4}
    rows = re.findall(r'\{"[^"]*", (\d+), FieldReader::(\w+),', table)
    if not rows:
        raise SystemExit("make_seeds.py: no field rows in src/state/FieldTable.h")
    return max(int(position) + widths[reader] for position, reader in rows)


BEACON_LENGTH = beacon_length()
PAYLOAD_LENGTH = BEACON_LENGTH - PAYLOAD_START


def escape(frame: bytes) -> bytes:
    return frame.replace(bytes([FESC]), bytes([FESC, TFESC])).replace(
        bytes([FEND]), bytes([FESC, TFEND]))


def kiss(frame: bytes) -> bytes:
    return bytes([FEND]) + escape(frame) + bytes([FEND])


def time_frame(text: str) -> bytes:
    return b"\x00" + text.encode("ascii")


def beacon(dest: str, src: str, payload: bytes) -> bytes:
    f = bytearray(BEACON_LENGTH)
    for k in range(6):
        f[1 + k] = ord(dest[k] if k < len(dest) else " ") << 1
        f[8 + k] = ord(src[k] if k < len(src) else " ") << 1
    f[7], f[14], f[15], f[16] = 0x60, 0x61, 0x03, 0xF0
    f[PAYLOAD_START:PAYLOAD_START + len(payload)] = payload[:PAYLOAD_LENGTH]
    return bytes(f)


def frames_of(path: pathlib.Path, first: int, count: int) -> bytes:
    """Bytes of a sample log from its first-th FEND through count frames further."""
    data = path.read_bytes()
    fends = [i for i, b in enumerate(data) if b == FEND]
    return data[fends[first]:fends[min(first + 2 * count, len(fends) - 1)] + 1]


def first_escape_frames(path: pathlib.Path) -> bytes:
    """The first escaped beacon of a sample log with the timestamp frame before it."""
    data = path.read_bytes()
    at = data.index(bytes([FESC, TFEND]))
    fends_before = sum(1 for b in data[:at] if b == FEND)
    return frames_of(path, fends_before - 3, 2)


def log_seeds() -> dict:
    samples = ROOT / "samples"
    # Holds C0 and DB, so the beacon is escaped.
    payload = bytes((0xB0 + i) & 0xFF for i in range(PAYLOAD_LENGTH))
    ts = kiss(time_frame("2024-03-05 10:15:30"))
    b = kiss(beacon("CQ", "QX0ZZ", payload))
    return {
        "pass1-head": frames_of(samples / "pass1.kss", 0, 4),
        "pass1-escaped-beacon": first_escape_frames(samples / "pass1.kss"),
        "pass2-shared-fends": frames_of(samples / "pass2.kss", 0, 5),
        "Pass3-mid-frame-tail": (samples / "Pass3.kss").read_bytes()[-230:],
        "beacon-before-time": b + ts + b,
        "long-time-text": kiss(time_frame("2024-03-05 10:15:30.123456 UTC")) + b,
        "time-with-bad-char": kiss(time_frame("2024-03-05 10:15\x7f")) + b,
        "junk-lone-fesc-empty-frames": b"junk" + bytes([FEND, FEND, 0x00, FESC, 0x41,
                                                        FESC, FEND, FEND, FESC]),
        "no-closing-fend": ts + bytes([FEND]) + escape(beacon("CQ", "QX0ZZ", payload)),
        "frame-513": kiss(bytes([0x00]) + bytes((i * 7) & 0xFF for i in range(512))) + b,
        # One byte short of a beacon, one byte long.
        "frame-74-and-76": kiss(beacon("CQ", "A", b"")[:-1]) + kiss(beacon("CQ", "A", b"") + b"x"),
    }


HEX_SEEDS = ["0", "FF", "ff", "0x7FFFFFFF", "&H80000000", "&hFFFFFFFF", "0X100000000",
             "0000000000000000000001", "0x", "&h1g", "12 34", "-1", "0x0x5", "DEADbeef"]

SETTINGS_SEEDS = [
    "IMAGE_PATH = snaps/\n",
    "# snapshots\r\nimage_path=C:\\Snaps\\\r\n\r\nIMAGE_PATH = /last/ \r\n",
    "OTHER=1\nIMAGE_PATH\nIMAGE_PATH=a=b\n#IMAGE_PATH=x\n",
    "Image_Path =\t/tab/\rIMAGE_PATH=cr-only\r",
    "IMAGE_PATH=",
]

NCONVERT_SEEDS = [
    ["-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256", "-quiet", "-D",
     "a.bmp"],
    ["-colors", "2", "-transpcolor", "0", "255", "007", "a", "b"],
    ["--help"],
    ["-colors", "-quiet", "a.bmp"],
    ["-transpcolor", "240", "-D", "a.bmp"],
    ["-out", "jpg", "a.bmp"],
    ["-colors", "99999999999999999999", "a.bmp"],
    ["-quiet", "-quiet", "a.bmp"],
    ["./-name.bmp", "-D"],
]


def write(harness: str, seeds: dict) -> None:
    folder = FUZZ / "corpus" / harness
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


def main() -> None:
    write("fuzz_log", log_seeds())
    write("fuzz_hex", {f"hex-{i:02}": s.encode() for i, s in enumerate(HEX_SEEDS)})
    write("fuzz_settings", {f"conf-{i}.ini": s.encode() for i, s in enumerate(SETTINGS_SEEDS)})
    write("fuzz_nconvert_options",
          {f"args-{i}": b"\0".join(a.encode() for a in args)
           for i, args in enumerate(NCONVERT_SEEDS)})


if __name__ == "__main__":
    main()
