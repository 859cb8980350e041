#pragma once

#include "printing/report_table.h"

#include <QSize>

namespace cxycg {

// A printed document as the preview, the printer and the PDF writer read it: page by page, each
// page a block of a report table built when it is asked for, so a document of thousands of
// pages costs no more than the page on show.
class ReportDocument {
public:
    virtual ~ReportDocument() = default;

    virtual int pageCount() const = 0;
    // index from 0.
    virtual ReportTable page(int index) const = 0;
    // The page setup the document was made for; every page carries it too.
    virtual PageSetup pageSetup() const = 0;

    // The width and height (tenths of a millimetre) a fitting zoom fits to the paper. It is one
    // for the whole document, so every page comes out at one scale, the short last page as the
    // full ones: by default the first page's, which is a full one; empty without pages.
    virtual QSize fittedExtent() const
    {
        if (pageCount() == 0)
            return {};
        const ReportTable first = page(0);
        return {first.totalWidth(), first.totalHeight()};
    }
};

} // namespace cxycg
