// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The external programs: module names, the task walk over a fake /proc
// folder, and FindOrStartProgram (the empty path's message, a running program
// left alone, a program started by its path without a shell).
#include "engine/headless_services.h"
#include "settings/settings_record.h"
#include "shell/external/external_programs.h"
#include "shell/external/running_programs.h"
#include "shell/tests/shell_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <unistd.h>
#include <vector>

namespace tolvex::shell {

namespace {

// Checks the search for a running program and the start of a missing one against a made-up task
// list, so that most results do not depend on what the machine is running. A path is reduced to an
// upper-case module name, that name is compared with the names of each task, and the file is run
// only when no live task matches. FakeProc stands in for /proc, MakeProgram writes a script that
// leaves proof of having run, and RecordingServices keeps message texts so that silence can be
// checked too.
class RecordingServices final : public HeadlessServices {
public:
    std::vector<std::string> Texts;
    MessageResult ShowMessage(MessageKind, std::string_view text, MessageButtons b) override
    {
        Texts.emplace_back(text);
        return FirstButton(b);
    }
};

/// A fake /proc: one folder per task with the files the walk reads.
class FakeProc {
public:
    QString Root() const { return dir_.path(); }
    void Task(int pid, const QString& comm, const QString& exe = {}, const QString& argv0 = {},
        char state = 'S')
    {
        const QString folder = dir_.filePath(QString::number(pid));
        QDir().mkpath(folder);
        Write(folder + "/comm", comm.toUtf8() + "\n");
        Write(folder + "/stat", QString("%1 (%2) %3 1 1 1").arg(pid).arg(comm).arg(state).toUtf8());
        // Without a link the task can be matched by its other names only. The target need not
        // exist, since a symbolic link is just stored text.
        if (!exe.isEmpty()) {
            QFile::link(exe, folder + "/exe");
        }
        // Linux ends each argument in cmdline with a zero byte, so an empty argv0 still writes
        // that one byte.
        Write(folder + "/cmdline", argv0.toUtf8() + QByteArray(1, '\0'));
    }

private:
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The folder is deleted with this object, so a FakeProc must outlive every walk over its
    // Root().
    QTemporaryDir dir_;
};

/// A program that leaves a file "ran" in its own folder when it runs.
QString MakeProgram(const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        return {};
    }
    // The mark is placed by the script's own path, so it lands beside the script whatever the
    // working directory is.
    f.write("#!/bin/sh\n: > \"$(dirname \"$0\")/ran\"\n");
    // Closing writes out the buffered text, and Linux refuses to execute a file that is still open
    // for writing.
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
    return path;
}

} // namespace

class ExternalProgramsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ModuleNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("module");
        QTest::newRow("old form") << "C:\\APPS\\DRAW.EXE"
                                  << "DRAW";
        QTest::newRow("lower case") << "c:\\tools\\x.exe"
                                    << "X";
        // With no backslash in the path, the drive's colon has to end the folder part.
        QTest::newRow("drive only") << "C:MIX.EXE"
                                    << "MIX";
        QTest::newRow("no folder") << "paint.exe"
                                   << "PAINT";
        QTest::newRow("here") << "/usr/bin/pavucontrol"
                              << "PAVUCONTROL";
        QTest::newRow("no .EXE, other extension") << "C:\\APPS\\TOOL.COM"
                                                  << "TOOL";
        // Only the last dot starts the extension, so "gimp-2.10" loses "10" and keeps "GIMP-2".
        QTest::newRow("version") << "/opt/gimp-2.10"
                                 << "GIMP-2";
        QTest::newRow("script") << "/home/op/bin/draw.sh"
                                << "DRAW";
        // Names are cut at 64 characters: 70 letters go in, 64 come out.
        QTest::newRow("long") << "/" + QString(70, 'a') << QString(64, 'A');
    }
    void ModuleNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, module);
        QCOMPARE(QString::fromStdString(ModuleNameOf(path.toStdString())), module);
    }

    void TaskNamesMatchByTheirBeginning()
    {
        QVERIFY(TaskNameMatches("DRAWX", "DRAW"));
        QVERIFY(TaskNameMatches("draw", "DRAW"));
        QVERIFY(!TaskNameMatches("DRA", "DRAW"));
        QVERIFY(!TaskNameMatches("XDRAW", "DRAW"));
        // An empty name is the beginning of any text, so it needs its own refusal or it would
        // match every task.
        QVERIFY(!TaskNameMatches("DRAW", ""));
    }

    void WalkFindsTheFirstLiveTaskByAnyOfItsNames()
    {
        FakeProc proc;
        proc.Task(1, "systemd", "/usr/lib/systemd/systemd", "/sbin/init");
        proc.Task(7, "draw", {}, {}, 'Z'); // ended
        proc.Task(40, "drawx", "/opt/drawx", "drawx");
        proc.Task(41, "draw", "/opt/draw", "draw");
        // A program known by its file only (the command name is cut short).
        proc.Task(300, "pavucontrol-qt", "/usr/bin/pavucontrol-qt-mixer", "pavucontrol-qt-mi");
        // A script: the interpreter runs it, the command name is the script's.
        proc.Task(500, "paint.sh", "/usr/bin/dash", "/bin/sh");
        // The real /proc also has entries that are not task numbers; the walk must pass over them.
        QDir(proc.Root()).mkdir("self");
        const std::string root = proc.Root().toStdString();

        // Task 7 has the right name but state Z, and 40 is expected ahead of 41 although 41
        // matches exactly, because a matching beginning is enough.
        QCOMPARE(FindRunningTask(root, "DRAW"), std::optional<pid_t>(40));
        // The command name and argv0 are both shorter than the module name here, so only the exe
        // link can match.
        QCOMPARE(FindRunningTask(root, "PAVUCONTROL-QT-MIXER"), std::optional<pid_t>(300));
        QCOMPARE(FindRunningTask(root, "PAINT"), std::optional<pid_t>(500));
        QCOMPARE(FindRunningTask(root, "GIMP"), std::nullopt);
        QCOMPARE(FindRunningTask(root + "/absent", "DRAW"), std::nullopt);
    }

    void TheRealTaskListHoldsThisTest()
    {
        char exe[4096] = {};
        // readlink adds no closing zero; the size less one keeps the last byte of the zeroed array
        // as the end of the text.
        QVERIFY(::readlink("/proc/self/exe", exe, sizeof exe - 1) > 0);
        const std::string module = ModuleNameOf(exe);
        QCOMPARE(module, std::string("EXTERNAL_PROGRAMS_TEST"));
        // Linux cuts a command name to 15 characters, too short for this module name, so the match
        // has to come from the exe link or the command line.
        QVERIFY(FindRunningTask("/proc", module).has_value());
    }

    void EmptyPathShowsTheMessageAndStartsNothing()
    {
        RecordingServices ui;
        QCOMPARE(FindOrStartProgram("", ui), ProgramOutcome::NoPath);
        QCOMPARE(
            ui.Texts, std::vector<std::string> { "Set Up Does not have the Path&&program Name" });
    }

    void RunningProgramIsNotStartedAgain()
    {
        QTemporaryDir dir;
        const QString program = MakeProgram(dir.path(), "draw");
        FakeProc proc;
        proc.Task(40, "drawx", "/opt/drawx", "drawx");
        RecordingServices ui;
        QCOMPARE(FindOrStartProgram(program.toStdString(), ui, proc.Root().toStdString()),
            ProgramOutcome::AlreadyRunning);
        // A script started by mistake needs time to leave its mark; checking at once could pass
        // too early.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(dir.filePath("ran")));
        QVERIFY(ui.Texts.empty());
    }

    void ProgramIsStartedByItsPathWithoutAShell()
    {
        QTemporaryDir dir;
        // A shell would split or act on these characters; the start does not.
        const QString folder = dir.filePath("my progs; touch gone $HOME \u00e9t\u00e9");
        const QString program = MakeProgram(folder, "Paint");
        QVERIFY(!program.isEmpty());
        FakeProc proc; // nothing runs
        RecordingServices ui;
        // The settings keep paths as Windows-1252, where each accented letter is one byte instead
        // of two, so the start has to convert the path back to find the folder.
        const std::string stored = Utf8ToWindows1252(program.toStdString());
        QCOMPARE(
            FindOrStartProgram(stored, ui, proc.Root().toStdString()), ProgramOutcome::Started);
        // Started says only that the program was launched, so its mark is waited for.
        QVERIFY(test_support::Spin([&] { return QFile::exists(folder + "/ran"); }));
        // A shell would have taken the semicolon as the end of a command and run "touch gone" in
        // the current directory.
        QVERIFY(!QFile::exists(QDir::current().filePath("gone")));
        QVERIFY(ui.Texts.empty());
    }

    void MissingProgramFailsSilently()
    {
        FakeProc proc;
        RecordingServices ui;
        QCOMPARE(FindOrStartProgram("/no/such/program", ui, proc.Root().toStdString()),
            ProgramOutcome::StartFailed);
        QVERIFY(ui.Texts.empty());
    }
};

} // namespace tolvex::shell

QTEST_MAIN(tolvex::shell::ExternalProgramsTest)
#include "external_programs_test.moc"
