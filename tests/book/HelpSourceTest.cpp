// The windows' Help buttons look their topics up by title in the help book's
// contents tree, where only entries with children (verses) are found.
#include "tests/support/lib/TempDir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// Each title a window's Help button asks for must be a heading with at least one verse line, no
// note, and no more than three '=' marks.
TEST(HelpSource, EveryWindowTopicHasTextAndNoNote)
{
    const QString path = QStringLiteral(QV_SOURCE_DIR "/data/help/Help (English).qvs");
    const QStringList lines = QString::fromUtf8(qvtest::readFile(path)).split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 1) << path.toStdString();

    struct Topic {
        int depth = 0;
        int verses = 0;
        bool note = false;
    };
    QMap<QString, Topic> topics;
    QString current;
    // A heading line is one or more '=' followed by the title, which ends before any '|': "== By
    // Reference | abbr=R" gives depth 2 and title "By Reference".
    static const QRegularExpression block(QStringLiteral("^(=+)\\s*([^|]*?)\\s*(\\|.*)?$"));
    for (const QString &line : lines) {
        const auto m = block.match(line);
        if (m.hasMatch()) {
            current = m.captured(2);
            // A title that appears again takes the later depth and adds its verses to the same
            // entry.
            topics[current].depth = int(m.capturedLength(1));
        } else if (!current.isEmpty() && (line.startsWith(QLatin1Char('|')) || line.startsWith(QLatin1Char('[')))) {
            ++topics[current].verses;
        } else if (!current.isEmpty() && line.startsWith(QLatin1String("@note"))) {
            topics[current].note = true;
        }
    }

    for (const char *title : {"By Reference", "Simple Search", "Advanced Search", "Customization",
                              "Customization - Directory Search", "Inspect File", "Video Download capability"}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(topics.contains(QString::fromUtf8(title)));
        const Topic &t = topics[QString::fromUtf8(title)];
        EXPECT_GT(t.verses, 0);
        EXPECT_FALSE(t.note);
        EXPECT_LE(t.depth, 3); // the search looks three levels deep
    }
}
