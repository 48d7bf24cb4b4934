// One test program runs every window test class; each class registers
// itself here and can be run alone by naming it on the command line.
#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessor::conf::test {

struct TTestClass {
    std::string Name;
    std::function<std::unique_ptr<QObject>()> Make;
};

std::vector<TTestClass>& TestClasses();

struct TRegistration {
    TRegistration(std::string name, std::function<std::unique_ptr<QObject>()> make) {
        TestClasses().push_back({std::move(name), std::move(make)});
    }
};

#define TESSOR_REGISTER_TEST(Class) \
    static const ::tessor::conf::test::TRegistration register_##Class(#Class, [] { return std::make_unique<Class>(); });

}  // namespace tessor::conf::test
