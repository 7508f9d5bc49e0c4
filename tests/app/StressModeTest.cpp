// Stress mode of the real program: the harness's frame (seed line, scenario brackets, memory lines,
// "[stress] done", the exit code), its refusal to run without its own app-data folder, and the golden
// check catching broken programs, run through scripts/stress.sh. The picture
// comparison itself is tested on made-up images.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <utility>

#include "app/stress/GoldenImages.h"
#include "app/stress/StressTest.h"
#include "bridge/BridgeRecords.h"
#include "tests/app/ProgramSupport.h"

namespace {

struct Run {
    int exitCode = -1;
    QStringList lines;  // the "[stress] " lines of the log mirror, without their time stamps
};

// Runs the program to its end with the given environment additions and collects its
// stress lines. An empty app-data folder leaves HALCYRA_APPDATA and --appdata out.
Run runProgram(const QHash<QString, QString>& variables, const QString& appData, const QString& scratch) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HALCYRA_APPDATA", "HALCYRA_DATA_DIR", "HALCYRA_STRESS_SEED", "HALCYRA_STRESS_ROUNDS",
                             "HALCYRA_STRESS_CYCLES", "HALCYRA_GOLDEN", "HALCYRA_GOLDEN_DIR"})
        environment.remove(name);
    const QString mirror = QDir(scratch).filePath("stress-mirror.log");
    QFile::remove(mirror);
    environment.insert("HALCYRA_LOG", mirror);
    environment.insert("HALCYRA_NO_PUBLISH", "1");
    environment.insert("LOCALAPPDATA", scratch);  // where a run without an app-data folder would write
    for (auto it = variables.begin(); it != variables.end(); ++it) environment.insert(it.key(), it.value());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    halcyra::program::endWithTheTest(process);
    process.start(HALCYRA_PROGRAM, appData.isEmpty() ? QStringList{} : QStringList{"--appdata", appData});
    Run run;
    if (!process.waitForFinished(150000)) {
        process.kill();
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    QFile file(mirror);
    if (file.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
            if (const qsizetype at = line.indexOf("[stress] "); at >= 0) run.lines << line.mid(at);
    return run;
}

const QByteArray kPassThrough = "#version 330 core\nuniform sampler2D tex;\nin vec2 texCoordVarying;\n"
                                "out vec4 fragColor;\nvoid main() { fragColor = texture(tex, texCoordVarying); }\n";
const QByteArray kNotCompiling = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0) }\n";

// Copies a folder with everything in it; false when something could not be copied.
bool copyFolder(const QString& from, const QString& to) {
    const QDir source(from);
    if (!QDir().mkpath(to)) return false;
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target)) return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QFile::remove(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

qsizetype indexOfPrefix(const QStringList& lines, const QString& prefix) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(prefix)) return i;
    return -1;
}

}  // namespace

class StressModeTest : public QObject {
    Q_OBJECT

private slots:
    void frameRunsNamedScenariosWithBracketsAndEnds() {
        QTemporaryDir appData, scratch;
        const Run run = runProgram({{"HALCYRA_STRESS", " churn ,,bogus"}, {"HALCYRA_STRESS_CYCLES", "2"}},
                                   appData.path(), scratch.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!run.lines.isEmpty(), "no stress lines");
        // The first output of MT19937 seeded with 1; the items keep their white space in this line.
        QCOMPARE(run.lines.first(), QString("[stress] seed 1791095845, scenarios:  churn ,bogus"));
        const QRegularExpression memory(
            R"(^\[stress\] (.+) \| private \d+ MB, working set [1-9]\d* MB, handles [1-9]\d*, gdi 0, user 0 )"
            R"(\| registries \{.*\} \| live .*$)");
        QStringList labels;
        for (const QString& line : run.lines)
            if (const auto match = memory.match(line); match.hasMatch()) labels << match.captured(1);
        QCOMPARE(labels, (QStringList{"baseline", "after churn", "after bogus"}));
        const qsizetype churn = run.lines.indexOf("[stress] >>> churn");
        const qsizetype bogus = run.lines.indexOf("[stress] >>> bogus");
        QVERIFY(churn > 0 && bogus > churn);
        QCOMPARE(run.lines.value(bogus + 1), QString("[stress] unknown scenario bogus"));
        QCOMPARE(run.lines.last(), QString("[stress] done"));
        QCOMPARE(indexOfPrefix(run.lines, "[stress] FAIL "), qsizetype(-1));
        QVERIFY(QDir(QDir(appData.path()).filePath("stress")).exists());
    }

    void refusesWithoutItsOwnAppDataFolderAndFailsTheRun() {
        QTemporaryDir scratch;
        const Run run = runProgram({{"HALCYRA_STRESS", "churn"}}, QString(), scratch.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(indexOfPrefix(run.lines, "[stress] FAIL HALCYRA_APPDATA isn't set") >= 0);
        QCOMPARE(indexOfPrefix(run.lines, "[stress] seed "), qsizetype(-1));
    }

    void aFailLineMakesTheExitCodeOne() {
        QTemporaryDir appData, scratch;
        const Run run = runProgram({{"HALCYRA_STRESS", "golden"}, {"HALCYRA_STRESS_SEED", "0x10"}}, appData.path(),
                                   scratch.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.lines.contains("[stress] FAIL golden: HALCYRA_GOLDEN_DIR isn't set"));
        QVERIFY(run.lines.first().startsWith("[stress] seed ") && !run.lines.first().startsWith("[stress] seed 1791095845"));
        QCOMPARE(run.lines.last(), QString("[stress] done"));
    }

    // The second half of the restart check on a folder where no first half ran: it must not pass.
    void outputWindowsLaunchWithoutAFirstRunFails() {
        QTemporaryDir appData, scratch;
        const Run run = runProgram({{"HALCYRA_STRESS", "outputwindowslaunch"}}, appData.path(), scratch.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.lines.contains("[stress] outputwindowslaunch: reopened  at 0,0 0x0"));
        QVERIFY(run.lines.contains("[stress] FAIL outputwindowslaunch: expected one reopened output window"));
        QCOMPARE(run.lines.last(), QString("[stress] done"));
    }

    // scripts/stress.sh on a copy of the data folder (HALCYRA_DATA_DIR) with six broken programs:
    // Kaleidoscope's draws flat magenta, HSB's does not compile, Chroma Compass's and 16bit's pass their
    // input through (what an effect that is an identity at its defaults would show; 16bit's picture
    // matches its input at the comparison's size even when it works), the unstable StrangeScreen (no
    // golden image) passes its input through too, and the unstable scene Mist draws a still colour.
    // The golden check names exactly those six, HSB by the engine's report of its program, the script
    // fails, and the side-by-side pictures are kept. One run over the whole catalogue: it takes minutes
    // on the software renderer.
    void goldenCheckThroughTheScriptNamesEachBrokenProgram() {
        QTemporaryDir data, keep;
        QVERIFY(copyFolder(HALCYRA_DATA_DIR, data.path()));
        const QDir shaders(QDir(data.path()).filePath("shaders"));
        const QByteArray flatMagenta = "#version 330 core\nin vec2 texCoordVarying;\nout vec4 fragColor;\n"
                                       "void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n";
        const QByteArray stillColour =
            "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.2, 0.5, 0.8, 1.0); }\n";
        for (const auto& [file, text] :
             {std::pair{"kaleidoscope.frag", flatMagenta}, std::pair{"hsb.frag", kNotCompiling},
              std::pair{"ChromaCompass.frag", kPassThrough}, std::pair{"16bit.frag", kPassThrough},
              std::pair{"StrangeScreen.frag", kPassThrough}, std::pair{"Mist.frag", stillColour}})
            QVERIFY(writeFile(shaders.filePath(file), text));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HALCYRA_APPDATA", "HALCYRA_GOLDEN", "HALCYRA_GOLDEN_DIR", "HALCYRA_STRESS_SEED"})
            environment.remove(name);
        environment.insert("HALCYRA_DATA_DIR", data.path());
        environment.insert("HALCYRA_STRESS_KEEP", keep.path());
        environment.insert("HALCYRA_BUILD_DIR", QFileInfo(HALCYRA_PROGRAM).dir().filePath(".."));
        QProcess script;
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        halcyra::program::endWithTheTest(script);
        script.start("bash", {HALCYRA_STRESS_SCRIPT, "golden", "780"});
        QVERIFY(script.waitForFinished(840000));
        const QString output = QString::fromUtf8(script.readAll());
        QCOMPARE(script.exitCode(), 1);
        QVERIFY2(output.contains(QRegularExpression(R"(^stress golden: FAIL lines \(\d+ s\)$)",
                                                    QRegularExpression::MultilineOption)),
                 qPrintable(output));

        QFile log(QDir(keep.path()).filePath("stress-golden.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList lines;
        for (const QString& line : QString::fromUtf8(log.readAll()).split('\n'))
            if (const qsizetype at = line.indexOf("[stress] "); at >= 0) lines << line.mid(at);
        const qsizetype summary = indexOfPrefix(lines, "[stress] golden: checked ");
        QVERIFY2(summary >= 0, qPrintable(lines.join('\n')));
        QVERIFY2(lines[summary].endsWith("; 6 failed"), qPrintable(lines[summary]));
        const QStringList failures = lines.filter("[stress] FAIL ");
        QCOMPARE(failures.size(), 6);
        const QString differ = R"( \(\d+\.\d% of pixels differ, mean \d+\.\d\)$)";
        for (const QString& pattern : {R"(^\[stress\] FAIL golden: fx-Kaleidoscope-\d+)" + differ,
                                       R"(^\[stress\] FAIL golden: fx-Chroma Compass-170)" + differ,
                                       QString(R"(^\[stress\] FAIL golden: fx-HSB-1 \(program failed to load: .+\)$)"),
                                       QString(R"(^\[stress\] FAIL golden: fx-16bit-\d+ \(draws its input unchanged\)$)"),
                                       QString(R"(^\[stress\] FAIL golden: fx-StrangeScreen-131 \(draws its input unchanged\)$)"),
                                       QString(R"(^\[stress\] FAIL golden: src-Mist-42 \(does not move\)$)")})
            QVERIFY2(!failures.filter(QRegularExpression(pattern)).isEmpty(), qPrintable(pattern + "\n" + failures.join('\n')));

        const QDir kept(QDir(keep.path()).filePath("golden"));
        const QStringList pictures = kept.entryList({"golden-fx-Kaleidoscope-*.png"});
        QCOMPARE(pictures.size(), 1);
        const QImage sideBySide(kept.filePath(pictures.first()));
        QCOMPARE(sideBySide.size(), QSize(256, 72));
        QCOMPARE(QColor(sideBySide.pixel(192, 36)), QColor(255, 0, 255));
        if (const QString shots = qEnvironmentVariable("HALCYRA_SCREENSHOT_DIR"); !shots.isEmpty())
            sideBySide.save(QDir(shots).filePath("stress-golden-broken-kaleidoscope.png"));
    }

    void picturesMatchBelowOnePercentAndAMeanOfTwo() {
        QImage a(100, 100, QImage::Format_RGBA8888);
        a.fill(QColor(10, 20, 30, 255));
        QImage b = a;
        for (int x = 0; x < 99; ++x) b.setPixelColor(x, 0, QColor(10, 20, 30 + 25, 255));  // 0.99% differ
        QVERIFY(compareImages(a, b).matches());
        b.setPixelColor(99, 0, QColor(10, 20, 55, 255));  // 1% differ
        QVERIFY(!compareImages(a, b).matches());
        QImage c = a;
        c.fill(QColor(12, 22, 32, 255));  // every pixel a little off: mean 1.5 passes
        QVERIFY(compareImages(a, c).matches());
        c.fill(QColor(12, 22, 32, 247));  // mean 3.5 fails although no pixel differs by more than 24
        const ImageDifference mean = compareImages(a, c);
        QCOMPARE(mean.fraction, 0.0);
        QVERIFY(!mean.matches());
        const ImageDifference sizes = compareImages(a, a.scaled(50, 50));
        QCOMPARE(sizes.fraction, 1.0);
        QCOMPARE(sizes.mean, 255.0);

        QImage clear(8, 8, QImage::Format_RGBA8888);
        clear.fill(QColor(2, 2, 2, 2));
        QVERIFY(isBlank(clear));
        clear.setPixelColor(3, 3, QColor(0, 0, 0, 3));
        QVERIFY(!isBlank(clear));
        QCOMPARE(goldenFileName("fx-Color Swap-12"), QString("fx-Color_Swap-12.png"));
        QCOMPARE(goldenFileName("src-Über/2-3"), QString("src-Über_2-3.png"));
    }

    // The diagnostics privacy check looks for these names in the report: an empty one would be found in
    // any report, and Linux sets USER or LOGNAME where Windows sets USERNAME.
    void privacyCheckNamesTheUserByEveryVariableButNeverEmpty() {
        const QByteArray user = qgetenv("USER"), logname = qgetenv("LOGNAME"), username = qgetenv("USERNAME");
        qputenv("USER", "");
        qputenv("LOGNAME", "performer");
        qunsetenv("USERNAME");
        QStringList names = StressTest::userIdentifiers();
        QCOMPARE(names, (QStringList{QDir::homePath(), "performer"}));
        qputenv("USER", "vj");
        qputenv("USERNAME", "vj");
        names = StressTest::userIdentifiers();
        QCOMPARE(names, (QStringList{QDir::homePath(), "vj", "performer"}));
        qputenv("USER", user);
        qputenv("LOGNAME", logname);
        qputenv("USERNAME", username);
    }

    void videoFormatAndWorkflowLines() {
        QCOMPARE(StressTest::videoFormatLine("a.mp4", true, 4.0, true, true),
                 QString("[stress] videoformats: a.mp4 (duration 4.00 s, draws 1, moves 1)"));
        // Exactly three seconds is too short; a still frame does not move; no source fails whatever it shows.
        QCOMPARE(StressTest::videoFormatLine("b.mov", true, 3.0, true, true),
                 QString("[stress] FAIL videoformats: b.mov (duration 3.00 s, draws 1, moves 1)"));
        QCOMPARE(StressTest::videoFormatLine("c.avi", true, 3.01, true, false),
                 QString("[stress] FAIL videoformats: c.avi (duration 3.01 s, draws 1, moves 0)"));
        QVERIFY(StressTest::videoFormatLine("d.mkv", false, 9.0, true, true).startsWith("[stress] FAIL "));

        const QStringList known{"mask check"};
        QCOMPARE(StressTest::workflowLine(true, "chain", known), QString("[stress] workflows: chain ok"));
        QCOMPARE(StressTest::workflowLine(false, "chain", known), QString("[stress] FAIL workflows: chain"));
        QCOMPARE(StressTest::workflowLine(false, "mask check", known), QString("[stress] KNOWN workflows: mask check"));
        QCOMPARE(StressTest::workflowLine(true, "mask check", known),
                 QString("[stress] KNOWN-FIXED (remove from the known list) workflows: mask check"));

        QImage half(10, 4, QImage::Format_RGBA8888);
        half.fill(QColor(255, 255, 255, 255));
        for (int x = 0; x < 10; ++x) half.setPixelColor(x, 0, QColor(255, 255, 255, 127));
        half.setPixelColor(0, 1, QColor(255, 255, 255, 128));
        QCOMPARE(StressTest::countAlphaBelow(half, 128), 10);
    }

    // The beat measurement: probes against the 128 BPM click (first beat at 0.5 s, 0.46875 s a beat)
    // summed on the circle, so that a clock just before the wrap counts as a little late.
    void beatTimingTakesTheMeanOnTheCircle() {
        struct Sum {
            double sin = 0, cos = 0;
            int hits = 0;
            void add(const BeatProbe& probe, bool video) {
                const BeatSample sample = beatError(probe, video);
                if (!sample.counted) return;
                sin += std::sin(sample.error), cos += std::cos(sample.error), ++hits;
            }
        };
        const double beat = 0.46875;
        Sum onBeat;
        for (int i = 0; i < 100; ++i) {
            const double position = 0.5 + i * 0.0371;
            const double phase = std::fmod((position - 0.5) / beat, 1.0);
            onBeat.add(BeatProbe{phase, 128.0, position, -1.0}, false);
        }
        QCOMPARE(onBeat.hits, 100);
        const BeatLateness exact = beatLateness(onBeat.sin, onBeat.cos, onBeat.hits);
        QVERIFY(std::abs(exact.lateMs) < 0.05);
        QVERIFY(exact.spreadMs < 0.05);

        // 0.99 of a beat shown where 0.0 is true: one hundredth behind, not 99 hundredths ahead.
        Sum acrossWrap;
        for (int i = 0; i < 10; ++i) acrossWrap.add(BeatProbe{0.99, 128.0, -1.0, 0.5 + beat * (i + 1)}, true);
        QCOMPARE(acrossWrap.hits, 10);
        const BeatLateness wrapped = beatLateness(acrossWrap.sin, acrossWrap.cos, acrossWrap.hits);
        QVERIFY2(std::abs(wrapped.lateMs - 4.6875) < 0.01, qPrintable(QString::number(wrapped.lateMs)));

        // Wrong tempo, before the first beat, nothing playing, or the other clock: not counted.
        QVERIFY(!beatError(BeatProbe{0.0, 130.0, 1.0, -1.0}, false).counted);
        QVERIFY(beatError(BeatProbe{0.0, 129.2, 1.0, -1.0}, false).counted);
        QVERIFY(!beatError(BeatProbe{0.0, 128.0, 0.49, -1.0}, false).counted);
        QVERIFY(!beatError(BeatProbe{0.0, 128.0, -1.0, -1.0}, false).counted);
        QVERIFY(!beatError(BeatProbe{0.0, 128.0, 2.0, -1.0}, true).counted);
        QCOMPARE(beatLateness(0.0, 0.0, 0).lateMs, 0.0);
    }
};

QTEST_GUILESS_MAIN(StressModeTest)
#include "StressModeTest.moc"
