// How the enginestall scenario reads engine.log: only the last ENGINE STALL report counts, and it must
// list the engine thread and the stalling entry after its banner.
#include <QtTest>

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>

#include "app/ElfSymbols.h"
#include "app/stress/StallReport.h"

namespace {

const QString kStall = "\n=== ENGINE STALL: an engine frame has run for 701 ms ===\n";
const QString kGui = "-- thread 100 (UI)\n  #00 libc.so.6 + 0x1 (poll + 0x2)\n";
const QString kEngine = "-- thread 101 (engine)\n  #00 libc.so.6 + 0x3 (clock_nanosleep + 0x4)\n"
                        "  #01 halcyra + 0x5 (hlc_debug_stall_engine::{lambda()#1}::operator()() const + 0x6)\n";
const QString kBusyEngine = "-- thread 101 (engine)\n  #00 halcyra + 0x7 (Shader::draw() + 0x8)\n";

// Internal linkage: the dynamic symbol table never holds it, only the file's full one.
[[gnu::noinline]] int hiddenStallHelper(int x) { return x * 3 + 1; }

}  // namespace

class StallReportTest : public QObject {
    Q_OBJECT

private slots:
    void judgesOnlyTheLastReport_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("namesStack");
        QTest::newRow("empty log") << QString() << false << false;
        QTest::newRow("no report") << "[engine] running at 60 fps\n" + kEngine << false << false;
        QTest::newRow("the stall's stack") << "[engine] x\n" + kStall + kGui + kEngine << true << true;
        QTest::newRow("engine busy elsewhere") << kStall + kGui + kBusyEngine << true << false;
        QTest::newRow("unlabelled threads") << kStall + "-- thread 101\n  #00 ? (hlc_debug_stall_engine)\n" << true
                                            << false;
        // An older report with the right stack does not cover a later one without it.
        QTest::newRow("older report only") << kStall + kGui + kEngine + kStall + kGui + kBusyEngine << true << false;
        QTest::newRow("later report holds") << kStall + kGui + kBusyEngine + kStall + kGui + kEngine << true << true;
        QTest::newRow("other banners") << "=== HANG: x ===\n" + kGui + kEngine << false << false;
    }
    void judgesOnlyTheLastReport() {
        QFETCH(QString, log);
        QFETCH(bool, found);
        QFETCH(bool, namesStack);
        const StallReport report = lastStallReport(log);
        QCOMPARE(report.found, found);
        QCOMPARE(report.namesEngineStack, namesStack);
    }

    // The stall dump names the engine's hidden functions, which dladdr alone leaves as "?".
    void namesFunctionsMissingFromTheDynamicSymbols() {
        QCOMPARE(hiddenStallHelper(2), 7);
        const auto* address = reinterpret_cast<const unsigned char*>(&hiddenStallHelper) + 3;
        Dl_info info = {};
        QVERIFY(dladdr(address, &info) != 0);
        QVERIFY(info.dli_sname == nullptr);
        std::string name;
        uintptr_t displacement = 0;
        QVERIFY(elfFunctionAt(info.dli_fname, info.dli_fbase, address, name, displacement));
        char* readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, nullptr);
        QCOMPARE(QString(readable), QString("(anonymous namespace)::hiddenStallHelper(int)"));
        std::free(readable);
        QCOMPARE(displacement, uintptr_t(3));

        QVERIFY(!elfFunctionAt("/nonexistent/module.so", info.dli_fbase, address, name, displacement));
        QTemporaryFile text;
        QVERIFY(text.open());
        text.write(QByteArray(4096, 'x'));  // not an ELF file
        text.close();
        QVERIFY(!elfFunctionAt(text.fileName().toUtf8().constData(), info.dli_fbase, address, name, displacement));
        QVERIFY(!elfFunctionAt(info.dli_fname, info.dli_fbase, static_cast<const unsigned char*>(info.dli_fbase) - 64,
                               name, displacement));
    }
};

QTEST_GUILESS_MAIN(StallReportTest)
#include "StallReportTest.moc"
