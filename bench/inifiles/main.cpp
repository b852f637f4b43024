// Throughput of the settings text form and the settings file; one figure per line.
#include "foundation/IniStrings.h"
#include "foundation/QXINIFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using qv::IniString;

// Builds forty tabs, each with a two-line value, two attributes, a word list holding a quoted
// word, and a Request child whose value mixes = ; : and , characters.
static std::unique_ptr<IniString> sampleTree()
{
    auto root = std::make_unique<IniString>(QStringLiteral("SavedTabs"));
    for (int t = 0; t < 40; ++t) {
        IniString *tab = root->CreateChild(QStringLiteral("Tab%1").arg(t));
        tab->value = {QStringLiteral("Genesis 1:1-5, John 3:16"), QStringLiteral("line one\r\nline two")};
        tab->attr.insert(QStringLiteral("Book"), QStringLiteral("Bible (KJV).quorvel"));
        tab->attr.insert(QStringLiteral("Pos"), QString::number(t * 17));
        tab->attrs.insert(QStringLiteral("Words"),
                          {QStringLiteral("grace"), QStringLiteral("faith"), QStringLiteral("\"love\"")});
        tab->CreateChild(QStringLiteral("Request"))->value = {QStringLiteral("a=b;c:d,e")};
    }
    return root;
}

int main()
{
    auto tree = sampleTree();
    const QString form = tree->ToString();
    // The text holds UTF-16 units of two bytes each, so 50,000 characters count as 0.1 MB.
    const double mb = form.size() * 2 / 1e6;

    QElapsedTimer timer;
    timer.start();
    int reps = 0;
    size_t sink = 0;
    // The last pass may run past 500 ms, so the rate divides by the measured nanoseconds, not by
    // 500.
    while (timer.elapsed() < 500) {
        // Adding each result to sink keeps the work used; main returns 1 only if sink stays zero.
        sink += IniString::FromString(form)->children.size();
        ++reps;
    }
    std::printf("inistring_read_mb_per_s %.1f\n", mb * reps / (timer.nsecsElapsed() / 1e9));

    timer.restart();
    reps = 0;
    while (timer.elapsed() < 500) {
        sink += size_t(tree->ToString().size());
        ++reps;
    }
    std::printf("inistring_write_mb_per_s %.1f\n", mb * reps / (timer.nsecsElapsed() / 1e9));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.ini"));
    {
        qv::TQXMemIniFile ini(path);
        // 100 sections of 100 keys give the 10,000 lines the figures name, each value the form's
        // first 200 characters.
        for (int s = 0; s < 100; ++s)
            for (int k = 0; k < 100; ++k)
                ini.WriteString(QStringLiteral("Section%1").arg(s), QStringLiteral("Key%1").arg(k), form.left(200));
        ini.UpdateFile();
    }
    timer.restart();
    // Only this constructor is timed as the read of the file written above.
    qv::TQXMemIniFile ini(path);
    std::printf("settings_file_read_10k_lines_ms %.2f\n", timer.nsecsElapsed() / 1e6);
    timer.restart();
    ini.UpdateFile();
    std::printf("settings_file_write_10k_lines_ms %.2f\n", timer.nsecsElapsed() / 1e6);
    return sink == 0;
}
