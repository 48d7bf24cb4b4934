// Records what the windows would have opened or started.
#pragma once
#include <QList>
#include <QStringList>

#include "configurator/shell.h"

namespace tessor::conf::test {

// Opens and starts nothing; each call is appended in order so tests can check paths and arguments.
class TFakeShell final : public TShell {
public:
    QStringList Documents;
    struct TStart {
        QString Path;
        QStringList Arguments;
    };
    QList<TStart> Started;

    void OpenDocument(const QString& path) override { Documents << path; }
    // Always reports that the program started.
    bool StartProgram(const QString& path, const QStringList& arguments) override {
        Started.append({path, arguments});
        return true;
    }
};

}  // namespace tessor::conf::test
