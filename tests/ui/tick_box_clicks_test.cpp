// The tick-box filter of the trees and lists: a click on a box goes to the
// command alone, and the filter asks nothing of a view being taken down.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "ui/gl_test_support.h"
#include "ui/tick_box_clicks.h"

namespace skelvar {
namespace {

TEST(TickBoxClicks, AClickOnABoxTicksOnlyAndTheViewGoesWithAnEditorOpen)
{
    test::guiApplication();
    auto tree = std::make_unique<QTreeWidget>();
    tree->setColumnCount(1);
    auto* item = new QTreeWidgetItem(tree.get(), {QStringLiteral("Fin")});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    std::vector<bool> ticks;
    new TickBoxClicks(tree.get(), [&](const QModelIndex&, bool on) { ticks.push_back(on); });
    tree->resize(200, 120);
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));

    const QModelIndex row = tree->model()->index(0, 0);
    const QRect box = TickBoxClicks::tickBoxRect(tree.get(), row);
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(ticks, std::vector<bool>{true});
    EXPECT_EQ(item->checkState(0), Qt::Unchecked) << "the view ticked the box itself, not through the command";

    // A rename box open in the viewport when the window goes: deleting it
    // tells the viewport while the view is half taken down, and the filter
    // must not reach into the view then (the sanitizer run catches that).
    new QLineEdit(tree->viewport());
    tree.reset();
}

} // namespace
} // namespace skelvar
