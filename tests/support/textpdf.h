// A small PDF file of text pages for the tests of the full-text index: each page one or more
// lines in a standard font (WinAnsi, so CP-1252 bytes are its characters), with a Title when
// one is given. Written by hand, with a correct cross-reference table, so that any reader takes
// it as it is.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

// pages[i] is the text of page i + 1; '\n' starts a new line. Text is CP-1252.
inline std::string textPdf(const std::vector<std::string>& pages, const std::string& title = {}) {
    auto escape = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '(' || c == ')' || c == '\\')
                out += '\\';
            out += c;
        }
        return out;
    };
    std::vector<std::string> objects; // object i + 1
    std::string kids;
    const std::size_t firstPage = 4; // catalogue, pages, font, then each page and its contents
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
                      " /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string stream = "BT /F1 12 Tf 72 720 Td 14 TL\n";
        std::size_t start = 0;
        const std::string& text = pages[i];
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            stream += "(" + escape(text.substr(start, end - start)) + ") Tj T*\n";
            start = end + 1;
        }
        stream += "ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
                          " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(firstPage + 2 * i + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                          "\nendstream");
    }
    if (!title.empty())
        objects.push_back("<< /Title (" + escape(title) + ") >>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
    if (!title.empty())
        pdf += " /Info " + std::to_string(objects.size()) + " 0 R";
    pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace testing_support
