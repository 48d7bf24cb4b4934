// A small installed tree in a temporary folder: bin (the configurator's
// folder), etc with the three account files, home.
#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tessor::conf::test {

class TTestTree {
public:
    TTestTree();   // bin, etc (empty account files), home
    QString Root() const { return dir_.path(); }
    QString ExeDir() const { return dir_.path() + QStringLiteral("/bin"); }
    QString Path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }

    void Write(const QString& relative, const QByteArray& bytes) const;
    QByteArray Read(const QString& relative) const;   // empty when missing
    bool Exists(const QString& relative) const;
    void MakeDir(const QString& relative) const;
    // The three account files from parallel lines (each written with CR LF).
    void WriteAccounts(const QList<QByteArray>& users, const QList<QByteArray>& folders,
                       const QList<QByteArray>& digests) const;

private:
    QTemporaryDir dir_;
};

// "a", "b" -> "a\r\nb\r\n", the way line lists are written.
QByteArray CrLfLines(const QList<QByteArray>& lines);

// The password digest, computed here with Qt's own hashes so that it checks
// the product's digest code rather than repeating it.
QByteArray ReferenceDigest(const QByteArray& password);

}  // namespace tessor::conf::test
