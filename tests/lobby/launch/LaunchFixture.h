/*
 * Stands in for the real programs of a launcher by writing small shell scripts into its program
 * directory and reading back what they recorded. A test calls reset(), writes the stubs it needs,
 * triggers launches, then reads starts() or allStarts(). The path of the record file is baked into
 * each script, so the stubs and the reader share nothing but files in a temporary directory that
 * lives as long as the fixture.
 */
#pragma once

#include "lobby/launch/ModuleLauncher.h"
#include "tests/common/TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace ravo::test {

// A program directory of shell stubs that record how they were started: each start appends
// "-- " + working directory, the arguments one per line, and "==" to <record dir>/<stub>.args.
class StubPrograms
{
public:
    // NotExecutable lacks the execute bit; BrokenInterpreter has it but names a missing shell, so
    // the file looks startable and fails only when it is run.
    enum class Kind { Recording, NotExecutable, BrokenInterpreter };

    struct Start
    {
        QString workingDirectory;
        QStringList arguments;
    };

    StubPrograms()
    {
        // Must come before programDirectory() is asked, since the path is read once here and kept.
        useScratchRoot();
        m_programs = lobby::ModuleLauncher::programDirectory();
    }

    // Empties the program directory and the records.
    void reset()
    {
        QDir(m_programs).removeRecursively();
        QVERIFY(QDir().mkpath(m_programs));
        for (const QString &f : QDir(m_records.path()).entryList(QDir::Files))
            QFile::remove(m_records.filePath(f));
    }

    // `folder`: another folder than the program directory (an installed program's).
    void write(const QString &fileName, Kind kind = Kind::Recording, const QString &folder = {})
    {
        const QString interpreter =
            kind == Kind::BrokenInterpreter ? QStringLiteral("/nonexistent/sh") : QStringLiteral("/bin/sh");
        // printf repeats its format for each argument, so a start with a and b in /w appends the
        // four lines "-- /w", "a", "b", "==".
        const QString script = QStringLiteral("#!%1\nprintf '%s\\n' \"-- $PWD\" \"$@\" \"==\" >> '%2'\n")
                                   .arg(interpreter, recordFile(fileName));
        QFile f(QDir(folder.isEmpty() ? m_programs : folder).filePath(fileName));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(script.toUtf8());
        f.close();
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (kind != Kind::NotExecutable)
            p |= QFile::ExeOwner;
        QVERIFY(f.setPermissions(p));
    }

    void remove(const QString &fileName) { QFile::remove(QDir(m_programs).filePath(fileName)); }

    // The starts recorded so far by the stub `fileName`.
    QList<Start> starts(const QString &fileName) const
    {
        QFile f(recordFile(fileName));
        QList<Start> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        Start current;
        bool open = false;
        for (const QString &line : lines) {
            // The open flag is tested first, so an argument that itself begins with "-- " stays an
            // argument. A record still lacking its "==" is not returned, which lets callers poll
            // while a stub is writing.
            if (!open && line.startsWith(QLatin1String("-- "))) {
                current = Start{line.mid(3), {}};
                open = true;
            } else if (open && line == QLatin1String("==")) {
                out << current;
                open = false;
            } else if (open) {
                current.arguments << line;
            }
        }
        return out;
    }

    // Every start of every stub.
    int allStarts() const
    {
        int n = 0;
        // Strips only the last suffix, so "sordeskx.args" gives back "sordeskx", the name starts()
        // expects.
        for (const QString &f : QDir(m_records.path()).entryList(QDir::Files))
            n += starts(QFileInfo(f).completeBaseName()).size();
        return n;
    }

    QString programs() const { return m_programs; }

private:
    QString recordFile(const QString &fileName) const { return m_records.filePath(fileName + ".args"); }

    QString m_programs;
    QTemporaryDir m_records;
};

} // namespace ravo::test
