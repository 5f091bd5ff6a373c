/*
 * Moves a document's blocks to and from the desktop clipboard as one byte payload under a private
 * MIME type; the model functions build and read the payload.
 */
#include "platform/qt/blockclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "model/metafile.h"
#include "model/spectrumfile.h"

namespace vc {

bool CopyBlocksToClipboard(const TSpectrumFile& doc) {
    RawBytes payload;
    if (!BuildBlockClipboardData(doc, payload, true)) return false;
    auto* data = new QMimeData;
    // QByteArray takes a copy here, so the data outlives payload, which ends with this function.
    data->setData(QString::fromLatin1(BlockClipboardMimeType),
                  QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
    QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it from here on
    return true;
}

bool MimeDataHasBlocks(const QMimeData* data) {
    // A null pointer counts as no blocks, and only the format is checked, not the payload.
    return data && data->hasFormat(QString::fromLatin1(BlockClipboardMimeType));
}

bool ClipboardHasBlocks() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && MimeDataHasBlocks(clipboard->mimeData());
}

bool PasteBlocksFromClipboard(TSpectrumFile& doc) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QMimeData* data = clipboard->mimeData();
    if (!MimeDataHasBlocks(data)) return false;
    QByteArray bytes = data->data(QString::fromLatin1(BlockClipboardMimeType));
    // The view only points into bytes, which must therefore live until the call returns.
    return PasteBlockClipboardData(doc, std::string_view(bytes.constData(),
                                                         static_cast<size_t>(bytes.size())),
                                   true);
}

}  // namespace vc
