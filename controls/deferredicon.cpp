/*
 * Wraps a function that makes an icon in an icon engine, so the function runs only when the icon
 * is first needed. Painting, pixmaps, sizes and the name all go through Built, which runs the
 * function once and keeps its result in state shared by the engine's clones.
 */
#include "controls/deferredicon.h"

#include <memory>

#include <QIconEngine>
#include <QPainter>

namespace vc {

namespace {

class TDeferredIconEngine final : public QIconEngine {
public:
    TDeferredIconEngine(std::function<QIcon()> build, bool neverNull)
        : state_(std::make_shared<TState>()), neverNull_(neverNull) {
        state_->build = std::move(build);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Built().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // Sizes come here already in device pixels: the built icon is asked at a ratio of 1.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Built().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Built().availableSizes(mode, state);
    }
    QString iconName() override { return Built().name(); }
    // With neverNull, a pending icon reports itself as present without being built; once built,
    // the real answer counts. Otherwise this question alone triggers the build.
    bool isNull() override { return !(neverNull_ && state_->build) && Built().isNull(); }
    QString key() const override { return QStringLiteral("TDeferredIconEngine"); }
    // The copy shares state_, so a build through either one serves both.
    QIconEngine* clone() const override { return new TDeferredIconEngine(*this); }

private:
    struct TState {
        std::function<QIcon()> build;
        QIcon icon;
    };
    const QIcon& Built() const {
        if (state_->build) {
            // Taken out first: a build that asks this icon again must not recurse.
            std::function<QIcon()> build = std::move(state_->build);
            // A moved-from std::function has an unspecified value, so it is emptied explicitly; a
            // nested request then gets the still null icon.
            state_->build = nullptr;
            state_->icon = build();
        }
        return state_->icon;
    }
    std::shared_ptr<TState> state_;
    bool neverNull_;
};

}  // namespace

QIcon DeferredIcon(std::function<QIcon()> build, bool neverNull) {
    // QIcon takes ownership of the engine.
    return QIcon(new TDeferredIconEngine(std::move(build), neverNull));
}

}  // namespace vc
