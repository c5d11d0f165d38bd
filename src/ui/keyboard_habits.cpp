// The keys a desktop editor answers to: Delete deletes the selected object
// or chunk through the page's own button, so the same rules and messages
// apply (F2 renames a node: the tree's own edit key).

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/hierarchy_tree.h"
#include "ui/main_window.h"
#include "ui/ship_info_pages.h"

namespace skelvar {

namespace {

// Delete pressed in the watched view clicks `target` when it is enabled.
class DeleteKeyClicks : public QObject {
public:
    DeleteKeyClicks(QWidget* view, QPushButton* target) : QObject(view), target_(target)
    {
        view->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Delete || key->modifiers() != Qt::NoModifier)
            return false;
        if (target_->isEnabled())
            target_->click();
        return true;
    }

private:
    QPushButton* target_;
};

} // namespace

void MainWindow::installKeyboardHabits()
{
    if (auto* deleteObject = findChild<QPushButton*>(QStringLiteral("cmdDeleteObject")))
        new DeleteKeyClicks(treeHeirachy, deleteObject);
    new DeleteKeyClicks(shipInfoPages->treeMex, shipInfoPages->cmdMexDelete);
}

} // namespace skelvar
