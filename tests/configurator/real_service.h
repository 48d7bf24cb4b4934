// The real TessorFTPService in a test tree of its own: the program copied
// into bin/, accounts anna and ivan, a free port in bounds.ini, a private
// service-manager folder, the service registered there. Whatever runs from
// that copy is ended when the object goes.
#pragma once
#include <QProcess>
#include <QString>
#include <cstdint>

#include "test_tree.h"

namespace tessor::conf::test {

class TRealService {
public:
    explicit TRealService(const TTestTree& tree);
    ~TRealService();

    // Empty when ready; otherwise why the real service cannot be used here.
    QString Prepare();
    // Runs the service process in the foreground, as a child of the test.
    void StartChild();
    uint16_t Port() const { return port_; }
    QString Program() const;

private:
    void EndStrays();   // service processes started from our copy by the manager

    const TTestTree& tree_;
    uint16_t port_ = 0;
    QProcess child_;
};

}  // namespace tessor::conf::test
