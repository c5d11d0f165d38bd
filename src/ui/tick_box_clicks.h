#pragma once
#include <functional>

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStyle>
#include <QStyledItemDelegate>

namespace skelvar {

// A click on a row's tick box only ticks it, as in a file manager's tree:
// the row does not become the current one, nothing is selected, no drag
// starts and the view stays where it is. The filter sits on the view's
// viewport, takes the presses and releases on a tick box away from the
// view, and hands the tick to `ticked` (the row and its new state), which
// runs the command; the box follows once the documents changed.
class TickBoxClicks : public QObject {
public:
    TickBoxClicks(QAbstractItemView* view, std::function<void(const QModelIndex&, bool)> ticked)
        : QObject(view), view_(view), viewport_(view->viewport()), ticked_(std::move(ticked))
    {
        view->viewport()->installEventFilter(this);
    }

    // Where the tick box of a row lies, in viewport points (empty for a row
    // without one).
    static QRect tickBoxRect(const QAbstractItemView* view, const QModelIndex& index)
    {
        if (!index.isValid() || !(index.flags() & Qt::ItemIsUserCheckable))
            return {};
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        option.widget = view;
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
        OptionReader().read(&option, index);
        return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Compared with the viewport kept from the start: while the view is
        // taken down its children still send events here, and the view is
        // no longer a scroll area to ask.
        if (watched != viewport_)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = boxAt(mouse);
            pressed_ = index;
            return index.isValid();
        }
        case QEvent::MouseMove:
            // A press that began on a tick box drags nothing.
            return pressed_.isValid();
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pressed_.isValid())
                return false;
            const QModelIndex index = boxAt(mouse);
            const bool same = index.isValid() && index == QModelIndex(pressed_);
            pressed_ = QPersistentModelIndex();
            if (same)
                ticked_(index, index.data(Qt::CheckStateRole).toInt() != Qt::Checked);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Reads what a delegate draws a row with (its tick box among it).
    class OptionReader : public QStyledItemDelegate {
    public:
        void read(QStyleOptionViewItem* option, const QModelIndex& index) const { initStyleOption(option, index); }
    };

    QModelIndex boxAt(const QMouseEvent* mouse) const
    {
        if (mouse->button() != Qt::LeftButton)
            return {};
        const QPoint at = mouse->position().toPoint();
        const QModelIndex index = view_->indexAt(at);
        return tickBoxRect(view_, index).contains(at) ? index : QModelIndex();
    }

    QAbstractItemView* view_;
    const QObject* viewport_;
    std::function<void(const QModelIndex&, bool)> ticked_;
    QPersistentModelIndex pressed_;
};

} // namespace skelvar
