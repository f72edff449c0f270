/*
 * Builds the panel's page and keeps its texts current. showLayers stores the texts before it calls
 * fill, so those arriving before activate has made the widgets are shown once it has.
 */
#include "extensions/sample/SamplePanel.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

void SamplePanel::showLayers(const QStringList& layers, const QString& lastAction)
{
    layers_ = layers;
    lastAction_ = lastAction;
    fill();
}

void SamplePanel::OnShow(bool show)
{
    if (show) state_->updatePanel();
}

QWidget* SamplePanel::activate(QWidget* parent, const QRect& rect, bool)
{
    // A second activate would otherwise leave the former page beside the new one.
    deactivate();
    page_ = new QWidget(parent);
    page_->setObjectName(QStringLiteral("SampleLayersPage"));
    page_->setGeometry(rect);
    auto* layout = new QVBoxLayout(page_);
    action_ = new QLabel(page_);
    action_->setObjectName(QStringLiteral("SampleLastAction"));
    list_ = new QListWidget(page_);
    list_->setObjectName(QStringLiteral("SampleLayerList"));
    layout->addWidget(action_);
    layout->addWidget(list_);
    fill();
    return page_;
}

void SamplePanel::deactivate()
{
    // The label and the list go with the page as its children, and the QPointers to all three turn
    // null; without a page this does nothing.
    delete page_.data();
}

void SamplePanel::show(bool visible)
{
    if (page_) page_->setVisible(visible);
}

void SamplePanel::move(const QRect& rect)
{
    if (page_) page_->setGeometry(rect);
}

void SamplePanel::fill()
{
    if (!list_ || !action_) return;
    list_->clear();
    list_->addItems(layers_);
    action_->setText(lastAction_.isEmpty() ? QStringLiteral("Choose a layer on the Sample toolbar.") : lastAction_);
}
