// Runs the built nconvert executable on files in a temporary folder.
#include "tools/nconvert/TestImages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace velmira::nconvert {
namespace {

using testing::CaptureLike;
using testing::kBackground;

// The argument list that the window's snapshot button passes, before the file.
const QStringList kWindowArgs = {"-out", "png",     "-transpcolor", "240",   "240",
                                 "240",  "-colors", "256",          "-quiet"};

// Result of one run of the tool. exitCode stays -1 unless the process result is filled in, and out
// and err hold the raw bytes it wrote to stdout and stderr.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Each test gets its own fresh temporary folder, which is removed with the fixture. Helpers write
// inputs there and Entries() lists what is left, so a test can prove that no stray output or
// temporary file remains.
class NconvertRun : public ::testing::Test {
  protected:
    // Without a valid folder, every Path() below would point nowhere, so the test stops here.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // mkpath creates the parent folders first, because names such as "snaps v1.2;x/pass 1;a.bmp"
    // contain a subfolder. The default image is the capture-like test picture that
    // ExpectSnapshotPng checks against.
    QString WriteBmp(const QString& name, const QImage& image = CaptureLike()) const {
        const QString file = Path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        EXPECT_TRUE(image.save(file, "BMP"));
        return file;
    }

    // Writes raw bytes under a picture's name. This makes non-images and cut-off BMPs that the
    // tool must reject.
    QString WriteBytes(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // No display and a platform plugin that does not exist: the tool must not need one.
    static Outcome Run(const QStringList& args) {
        // Display variables are removed and the platform is set to a nonexistent plugin, so a tool
        // that needed a GUI platform would fail here rather than pass by accident.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "no-such-platform");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(NCONVERT_EXE), args);
        // Waits up to 60000 ms. A NormalExit status separates a clean exit with any code from a
        // crash.
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // Lists only the top level, excluding "." and "..". A subfolder shows as one entry, and files
    // inside it do not appear.
    QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir_;
};

// Checks a PNG as the window expects it: indexed, at most 256 colours, the background
// transparent and the rest opaque.
void ExpectSnapshotPng(const QString& file) {
    // Checks that the file really decodes as PNG, then checks pixels at fixed points of the
    // capture-like layout. A key-grey pixel must be fully transparent, and its one-off neighbour
    // must stay opaque.
    QImageReader reader(file);
    ASSERT_EQ(reader.format(), "png");
    const QImage png = reader.read();
    ASSERT_EQ(png.format(), QImage::Format_Indexed8);
    EXPECT_LE(png.colorCount(), 256);
    const QImage source = CaptureLike();
    ASSERT_EQ(png.size(), source.size());
    EXPECT_EQ(png.pixel(0, 0), 0x00F0F0F0u);      // background
    EXPECT_EQ(qAlpha(png.pixel(5, 5)), 255);      // (240,240,241) next to it
    EXPECT_EQ(png.pixel(50, 10), qRgb(0, 0, 0));  // text
    EXPECT_EQ(qAlpha(png.pixel(300, 200)), 255);  // chart gradient
}

// True only for exactly one newline that ends the text: "x\n" passes, while "", "x" and "x\n\ny\n"
// fail.
bool IsOneLine(const QByteArray& text) {
    return text.endsWith('\n') && text.count('\n') == 1;
}

// -D deletes the BMP once the PNG exists. -quiet keeps stdout empty.
TEST_F(NconvertRun, WindowCommandLineWritesIndexedPngAndDeletesTheBmp) {
    const QString bmp = WriteBmp("pass1.bmp");
    const Outcome r = Run(kWindowArgs + QStringList{"-D", bmp});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty());
    EXPECT_FALSE(QFile::exists(bmp));
    ExpectSnapshotPng(Path("pass1.png"));
    // Exactly one entry must remain, which proves that the source is gone and no intermediate file
    // is left.
    EXPECT_EQ(Entries(), QStringList{"pass1.png"});  // no temporary file left behind
}

TEST_F(NconvertRun, WithoutDeleteOptionTheBmpStays) {
    const QString bmp = WriteBmp("pass1.bmp");
    const Outcome r = Run(kWindowArgs + QStringList{bmp});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(bmp));
    ExpectSnapshotPng(Path("pass1.png"));
}

// The dot in "v1.2" and the semicolons must not be taken as an extension or a separator. The file
// with no extension gets ".png" appended.
TEST_F(NconvertRun, PathsWithBlanksSemicolonsAndDottedFolders) {
    const QString bmp = WriteBmp("snaps v1.2;x/pass 1;a.bmp");
    const QString bare = WriteBmp("snaps v1.2;x/no extension");
    const Outcome r = Run(kWindowArgs + QStringList{"-D", bmp, bare});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(bmp));
    EXPECT_FALSE(QFile::exists(bare));
    ExpectSnapshotPng(Path("snaps v1.2;x/pass 1;a.png"));
    ExpectSnapshotPng(Path("snaps v1.2;x/no extension.png"));
}

// A stale file at the output path is overwritten, not treated as an error.
TEST_F(NconvertRun, ReplacesAnExistingPng) {
    const QString bmp = WriteBmp("pass1.bmp");
    WriteBytes("pass1.png", "stale, not a picture");
    const Outcome r = Run(kWindowArgs + QStringList{"-D", bmp});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ExpectSnapshotPng(Path("pass1.png"));
}

// Input and output paths coincide here, so -D must not delete the freshly written result.
TEST_F(NconvertRun, PngInputIsConvertedInPlaceAndNotDeleted) {
    const QString png = Path("pass1.png");
    ASSERT_TRUE(CaptureLike().save(png, "PNG"));
    const Outcome r = Run(kWindowArgs + QStringList{"-D", png});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ExpectSnapshotPng(png);
}

// Without -quiet, exactly one stdout line is expected for the single file. -colors 16 caps the
// palette.
TEST_F(NconvertRun, WithoutQuietReportsEachFileOnStdout) {
    const QString bmp = WriteBmp("pass1.bmp");
    const Outcome r = Run({"-out", "png", "-colors", "16", bmp});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(IsOneLine(r.out)) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    EXPECT_LE(QImage(Path("pass1.png")).colorCount(), 16);
}

TEST_F(NconvertRun, HelpPrintsUsage) {
    const Outcome r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("Usage: nconvert"));
    EXPECT_TRUE(r.err.isEmpty());
}

// Each failure: one line on stderr, the given exit code, the source still in place and
// no PNG (or temporary file) written.
TEST_F(NconvertRun, ErrorsLeaveTheSourceAndWriteNothing) {
    // Keeps the first half of a valid BMP. The full file is then removed so it is not part of the
    // Entries() snapshot.
    QByteArray truncated;
    {
        const QString full = WriteBmp("full.bmp");
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        truncated = file.read(file.size() / 2);
        file.close();
        QFile::remove(full);
    }
    const struct {
        const char* name;
        QStringList options;  // before the file
        const char* file;
        int exitCode;
        const char* stderrText;
    } cases[] = {
        {"unknown option", {"-bogus"}, "pass1.bmp", 2, "unknown option \"-bogus\""},
        {"missing file", {}, "missing.bmp", 1, "no such file"},
        {"text file", {}, "notes.bmp", 1, "notes.bmp"},
        {"truncated bmp", {}, "half.bmp", 1, "truncated"},
        {"folder named like the output", {}, "blocked.bmp", 1, "cannot write"},
    };
    // All inputs exist before the snapshot. The folder named blocked.png occupies the output path,
    // so writing there must fail.
    WriteBmp("pass1.bmp");
    WriteBytes("notes.bmp", "telemetry notes, not a picture\n");
    WriteBytes("half.bmp", truncated);
    WriteBmp("blocked.bmp");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("blocked.png"));
    // Every case runs with -D, so an unchanged listing shows that the source was kept and no PNG
    // or temporary file was written.
    const QStringList before = Entries();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = Run(kWindowArgs + c.options + QStringList{"-D", Path(c.file)});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(IsOneLine(r.err)) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("nconvert: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.stderrText)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(Entries(), before);
    }
}

// Missing input is a usage error, exit 2 like an unknown option. Problems with a file give exit 1.
TEST_F(NconvertRun, NoInputFileIsBadUsage) {
    const Outcome r = Run(kWindowArgs + QStringList{"-D"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(IsOneLine(r.err)) << r.err.toStdString();
}

// The bad file produces one stderr line and exit 1 and is kept. The good file after it is still
// converted and deleted.
TEST_F(NconvertRun, OneBadFileDoesNotStopTheOthers) {
    const QString bad = WriteBytes("bad.bmp", "not a picture");
    const QString good = WriteBmp("good.bmp");
    const Outcome r = Run(kWindowArgs + QStringList{"-D", bad, good});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(IsOneLine(r.err)) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(bad));
    EXPECT_FALSE(QFile::exists(good));
    ExpectSnapshotPng(Path("good.png"));
}

}  // namespace
}  // namespace velmira::nconvert
