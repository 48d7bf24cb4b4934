// What the configurator asks of the desktop: open a document with its
// default program, start a program detached. Behind an interface so tests can
// see what would have been opened without opening anything.
#pragma once
#include <QString>
#include <QStringList>

namespace tessor::conf {

class TShell {
public:
    virtual ~TShell() = default;
    // Opens a file with the program the desktop associates with it.
    virtual void OpenDocument(const QString& path) = 0;
    // Starts a program on its own; false when it could not be started.
    virtual bool StartProgram(const QString& path, const QStringList& arguments) = 0;
};

class TDesktopShell final : public TShell {
public:
    void OpenDocument(const QString& path) override;
    bool StartProgram(const QString& path, const QStringList& arguments) override;
};

}  // namespace tessor::conf
