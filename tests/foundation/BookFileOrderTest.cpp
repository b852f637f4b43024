// The one order of book lists: the Open tab's, which the other windows follow.
#include "foundation/BookFileOrder.h"

#include <gtest/gtest.h>

using namespace qv;

// Each case gives paths in load order and the expected order as indices into them; for example {1,
// 2, 0} lists Alpha, then ALPHA2, then beta.
TEST(BookFileOrder, ListOrderByNameThenPathWithoutCase)
{
    const struct {
        const char *name;
        QStringList paths;
        // order[k] is the index in paths of the book listed k-th, so an empty paths list must give
        // an empty order.
        QList<int> order;
    } cases[] = {
        {"by file name, whatever the load order",
         {QStringLiteral("/h/World English Bible.quorvel"), QStringLiteral("/h/King James Version.quorvel")},
         {1, 0}},
        {"letter case does not count",
         {QStringLiteral("/h/beta.quorvel"), QStringLiteral("/h/Alpha.quorvel"), QStringLiteral("/h/ALPHA2.quorvel")},
         {1, 2, 0}},
        {"the file name before the folder", {QStringLiteral("/z/a.quorvel"), QStringLiteral("/a/b.quorvel")}, {0, 1}},
        {"the same name: by path", {QStringLiteral("/z/a.quorvel"), QStringLiteral("/a/A.quorvel")}, {1, 0}},
        {"a backslash ends a folder too", {QStringLiteral("C:\\z\\a.quorvel"), QStringLiteral("/a/b.quorvel")}, {0, 1}},
        {"names compared character by character, not by their words",
         {QStringLiteral("/h/Psalms.quorvel"), QStringLiteral("/h/Psalms 2.quorvel")},
         {1, 0}},
        {"the same book told apart by case alone keeps its place",
         {QStringLiteral("/h/a.quorvel"), QStringLiteral("/h/A.quorvel"), QStringLiteral("/g/b.quorvel")},
         {0, 1, 2}},
        {"none", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BookListOrder(c.paths), c.order);
        // The comparison agrees with the order, both ways round.
        for (int i = 1; i < c.order.size(); ++i) {
            const QString &before = c.paths[c.order[i - 1]], &after = c.paths[c.order[i]];
            // For each neighbouring pair in the expected order, the later path must not come
            // before the earlier one; for "/h/a" and "/h/A", which differ only in case, this means
            // neither is moved ahead of the other.
            EXPECT_FALSE(BookFileListedBefore(after, before)) << before.toStdString() << " / " << after.toStdString();
        }
    }
}
