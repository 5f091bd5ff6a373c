#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "controls/blockicons.h"
#include "controls/deferredicon.h"
#include "controls/staticimagelist.h"

namespace vc {
namespace {

QPixmap Sample(const QColor& colour, int size = 16) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(2, 2, size - 4, size - 4, colour);
    return pixmap;
}

QImage Shown(const QIcon& icon, QIcon::Mode mode, QIcon::State state, int size = 16) {
    return icon.pixmap(QSize(size, size), mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A deferred image is made once, when first needed, and its icon looks exactly as the icon of the
// same image added at once, in every mode and state, also when drawn at other sizes.
TEST(DeferredImages, MadeOnFirstUseAndShownAsAnImageAddedAtOnce) {
    for (bool checkable : {false, true}) {
        for (bool border : {false, true}) {
            SCOPED_TRACE(testing::Message() << "checkable " << checkable << " border " << border);
            TStaticImageList eager(16), deferred(16);
            int made = 0;
            eager.Add(Sample(Qt::red));
            deferred.Add(Sample(Qt::red));
            eager.Add(Sample(QColor(20, 140, 60), 24));  // stretched to the list's size
            deferred.AddDeferred([&made] {
                ++made;
                return Sample(QColor(20, 140, 60), 24);
            });
            for (TStaticImageList* list : {&eager, &deferred}) {
                list->SetCheckableIcons(checkable ? QStringLiteral("-c") : QString());
                list->SetDrawBorder(border);
            }
            EXPECT_EQ(deferred.Count(), 2);
            QIcon lazy = deferred.Icon(1);
            QIcon copy = lazy;
            EXPECT_EQ(made, 0) << "nothing is drawn before the icon is";
            EXPECT_FALSE(lazy.isNull());
            QIcon reference = eager.Icon(1);
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                for (QIcon::State state : {QIcon::On, QIcon::Off})
                    for (int size : {16, 32, 8}) {
                        EXPECT_EQ(Shown(lazy, mode, state, size), Shown(reference, mode, state, size));
                        EXPECT_EQ(lazy.actualSize(QSize(size, size), mode, state),
                                  reference.actualSize(QSize(size, size), mode, state));
                    }
            EXPECT_EQ(Shown(copy, QIcon::Normal, QIcon::Off), Shown(reference, QIcon::Normal, QIcon::Off));
            EXPECT_EQ(lazy.availableSizes(), reference.availableSizes());
            EXPECT_EQ(deferred.Image(1).toImage(), eager.Image(1).toImage());
            EXPECT_EQ(made, 1) << "the image is made once for the list and all its icons";
        }
    }
}

// An icon keeps the image it was made from when the list is scaled later, as before.
TEST(DeferredImages, IconMadeBeforeAResampleKeepsItsImage) {
    TStaticImageList list(16);
    list.AddDeferred([] { return Sample(Qt::blue); });
    QIcon before = list.Icon(0);
    list.Resample(32, 32);
    EXPECT_EQ(list.Image(0).width(), 32);
    EXPECT_EQ(before.availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(list.Icon(0).availableSizes(), QList<QSize>{QSize(32, 32)});
}

// A deferred icon answers whether it is null as its icon would (a tool button shows the text of an
// action without a picture), built once; one promised never null is not built by the question.
TEST(DeferredImages, NullIconsStayNullAndAPromisedPictureWaits) {
    int built = 0;
    QIcon empty = DeferredIcon([&built] {
        ++built;
        return QIcon();
    });
    EXPECT_TRUE(empty.isNull());
    EXPECT_TRUE(QIcon(empty).isNull());
    EXPECT_EQ(built, 1);
    QIcon promised = DeferredIcon(
        [&built] {
            ++built;
            return QIcon(Sample(Qt::green));
        },
        true);
    EXPECT_FALSE(promised.isNull());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(promised.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
              Sample(Qt::green).toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(built, 2);
}

// Block pictures are drawn when first asked for, the same as drawn on their own, at every size.
TEST(DeferredImages, BlockIconsDrawnOnDemandMatchTheirDrawing) {
    TBlockIconList icons(16);
    for (int size : {16, 24}) {
        icons.RenderFromOriginals(16, size);
        for (int ordinal : {0, static_cast<int>(tapeprogramheader), static_cast<int>(standardblock),
                            BlockTypeCount - 1}) {
            EXPECT_EQ(icons.Picture(ordinal).toImage(), DrawBlockIconPixmap(ordinal, size).toImage());
            EXPECT_EQ(icons.Icon(ordinal).availableSizes(), QList<QSize>{QSize(size, size)});
        }
    }
    EXPECT_TRUE(icons.Picture(BlockTypeCount).isNull());
    EXPECT_TRUE(icons.Icon(-1).isNull());
}

}  // namespace
}  // namespace vc
