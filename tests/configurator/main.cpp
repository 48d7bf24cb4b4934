// Runs the window tests: all classes, or the one named by the first argument
// (the remaining arguments go to Qt Test).
#include <QApplication>
#include <QTest>
#include <cstring>

#include "test_registry.h"

namespace tessor::conf::test {
std::vector<TTestClass>& TestClasses() {
    static std::vector<TTestClass> classes;
    return classes;
}
}  // namespace tessor::conf::test

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    int testArgc = argc;
    char** testArgv = argv;
    std::vector<char*> rest;
    if (only) {
        rest.push_back(argv[0]);
        for (int i = 2; i < argc; ++i) rest.push_back(argv[i]);
        testArgc = static_cast<int>(rest.size());
        testArgv = rest.data();
    }
    int failed = 0;
    bool ran = false;
    for (const auto& test : tessor::conf::test::TestClasses()) {
        if (only && test.Name != only) continue;
        ran = true;
        auto object = test.Make();
        failed += QTest::qExec(object.get(), testArgc, testArgv);
    }
    return ran ? (failed ? 1 : 0) : 2;
}
