/*
 * Stacks a one-line caption over a receive view and leaves the spare height to the view; new
 * caption text comes in through SetHeaderText.
 */
#include "textwin/ui/CRxPane.h"

#include <QLabel>
#include <QVBoxLayout>

#include "textwin/ui/CRxView.h"

namespace varkona {

CRxPane::CRxPane(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new QLabel(this);
    header_->setObjectName("RxPaneHeader");
    // A quiet line in the window's own colours, a little smaller than the menus.
    QFont small = header_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    header_->setFont(small);
    header_->setContentsMargins(4, 1, 4, 1);
    header_->setTextFormat(Qt::PlainText);
    // Ignoring the width hint lets the pane get narrower than a long header text, which is then
    // cut off; the tooltip set in SetHeaderText still holds it in full.
    header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    header_->setAutoFillBackground(true);
    header_->setBackgroundRole(QPalette::Window);
    view_ = new CRxView(this);
    column->addWidget(header_);
    column->addWidget(view_, 1);
}

void CRxPane::SetHeaderText(const QString& text) {
    if (header_->text() != text) {
        header_->setText(text);
        header_->setToolTip(text);
    }
}

}  // namespace varkona
