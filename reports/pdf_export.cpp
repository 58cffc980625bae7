/*
 * Builds the PDF in two passes. The report painter draws the pages into an in-memory buffer
 * through Qt's PDF writer. qpdf then reparses those bytes, rewrites the document information,
 * drops the outline and viewer settings, and serialises the result. exportPdf only writes the
 * finished bytes to disk.
 */
#include "reports/pdf_export.h"

#include "core/errors.h"
#include "core/file_saving.h"
#include "reports/report_painter.h"

#include <QBuffer>
#include <QPdfWriter>

// Use std::shared_ptr throughout qpdf, without its old pointer type.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace ordilux::report {

namespace {

QPDFObjectHandle pdfText(const QString &text)
{
    // QString::toStdString yields UTF-8, which is what qpdf's Unicode string constructor takes.
    return QPDFObjectHandle::newUnicodeString(text.toStdString());
}

} // namespace

QString engineName()
{
    return QStringLiteral("Ordilux États 1.0");
}

QByteArray renderPdf(const PreparedReport &report, const PdfProperties &properties)
{
    QByteArray drawn;
    {
        QBuffer buffer(&drawn);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setResolution(1200);
        writer.setTitle(properties.title);
        writer.setCreator(properties.creator);
        paintPages(writer, report);
    }

    try {
        QPDF pdf;
        pdf.processMemoryFile("recap.pdf", drawn.constData(), size_t(drawn.size()));
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        // When the trailer lacks an /Info dictionary, a new indirect one is attached to it, so the
        // keys below always have a dictionary to land in.
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        info.replaceKey("/Title", pdfText(properties.title));
        info.replaceKey("/Author", pdfText(properties.author));
        info.replaceKey("/Subject", pdfText(properties.subject));
        info.replaceKey("/Producer", pdfText(properties.producer));
        info.replaceKey("/Creator", pdfText(properties.creator));
        // No outline and no viewer preferences: the viewer opens the document as it likes.
        QPDFObjectHandle root = pdf.getRoot();
        root.removeKey("/Outlines");
        root.removeKey("/ViewerPreferences");
        root.removeKey("/PageMode");

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // The document drawn as version 1.6 is written out as 1.7.
        writer.forcePDFVersion("1.7");
        writer.setPreserveEncryption(false);
        writer.setStreamDataMode(qpdf_s_compress);
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(written->getBuffer()),
                          qsizetype(written->getSize()));
    } catch (const std::exception &error) {
        throw AppError(QStringLiteral("Le fichier PDF n'a pas pu être préparé : %1")
                           .arg(QString::fromLocal8Bit(error.what())));
    }
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    saveFileOrThrow(path, bytes);
}

void exportPdf(const PreparedReport &report, const PdfProperties &properties, const QString &path)
{
    // Rendering finishes before any write starts, so a rendering error leaves the file at `path`
    // untouched.
    writeFileAtomically(path, renderPdf(report, properties));
}

} // namespace ordilux::report
