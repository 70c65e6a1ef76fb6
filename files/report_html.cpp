/*
 * Builds the laboratory report as one HTML page in a string, with its style sheet and its figures
 * inside it. reportHtml writes the head and the list of contents, then has section() append one
 * block for each experiment. The helpers add to the same `out` string, so the order of the calls
 * is the order on the page, and they keep nothing between calls. Tables and lists without data are
 * mostly left out, heading included. Fixed texts are translated first and escaped for HTML
 * afterwards, while the SVG of a figure goes in as markup.
 */
#include "files/report_html.h"

#include <cmath>
#include <cstdio>

#include "core/journal.h"
#include "files/svg_figure.h"

namespace files {

namespace {

// Goes into the page as it stands. The rules with fill and stroke are for the SVG figures, which
// are part of the page and so take their look from here. Page breaks are given under both the
// newer and the older property names, for browsers that know only one of them.
const char* const kStyle =
    "@page{size:A4;margin:14mm}"
    "body{font-family:sans-serif;font-size:10.5pt;color:#000;max-width:180mm;margin:0 auto}"
    "h1{font-size:17pt;margin:0 0 4pt}h2{font-size:14pt;margin:0 0 6pt;"
    "border-bottom:1px solid #000}h3{font-size:11pt;margin:10pt 0 3pt}"
    "section{break-before:page;page-break-before:always;padding-top:2mm}"
    "figure{margin:4pt 0;break-inside:avoid;page-break-inside:avoid}"
    "svg.figure{width:100%;height:auto}"
    "table{border-collapse:collapse;margin:2pt 0;break-inside:avoid}"
    "td,th{border:1px solid #999;padding:1pt 5pt;text-align:left;vertical-align:top}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}"
    ".note{font-size:8.5pt;color:#333}.warn{color:#8a1c00}"
    ".frame{fill:none;stroke:#000}.tick{stroke:#000}.eb,.reb{stroke:#000;stroke-width:1}"
    ".fit{fill:none;stroke:#1f4e9c;stroke-width:1.6}.tab{fill:none;stroke:#2c7a2c;"
    "stroke-width:1.2;stroke-dasharray:5 3}.ref{fill:none;stroke:#999;stroke-width:.8}"
    ".stretch{fill:#f2e6b3;stroke:none}.mark{stroke:#7b3fa0;stroke-dasharray:2 2}"
    ".zero{stroke:#666}.oln{fill:none;stroke:#555;stroke-width:.7}";

std::string tr(const toolkit::Texts* texts, const char* msgid) {
    return toolkit::translate(texts, msgid);
}

// Escapes the text itself, so callers pass plain text; text escaped beforehand would show its
// entities on the page. `number` aligns the cell to the right and keeps it on one line.
std::string cell(const std::string& text, bool number = false) {
    return std::string(number ? "<td class=\"n\">" : "<td>") + xmlText(text) + "</td>";
}

std::string header(std::initializer_list<std::string> names) {
    std::string row = "<tr>";
    for (const std::string& n : names) row += "<th>" + xmlText(n) + "</th>";
    return row + "</tr>\n";
}

// `format` must hold exactly one conversion, for a double, and a percent sign meant for the page
// is written %%. Results longer than 63 characters are cut.
std::string printed(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string crcText(const core::ReportFile& f) {
    // An empty text and not zeros, because 00000000 is itself a possible CRC. Known ones are
    // padded to eight digits: 0x1a2b gives 00001a2b.
    if (!f.crcKnown) return "";
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(f.crc32));
    return text;
}

void fitTable(std::string& out, const core::ReportFit& f, const toolkit::Texts* texts) {
    out += "<h3>" + xmlText(tr(texts, "Ajuste")) + ": " +
           xmlText(toolkit::translate(texts, f.title)) + "</h3>\n";
    if (!f.model.empty()) out += "<p>" + xmlText(f.model) + "</p>\n";
    out += "<table class=\"fit\">\n" +
           header({tr(texts, "Parámetro"), tr(texts, "Valor(σ)"), tr(texts, "Unidad")});
    for (const core::ReportParameter& p : f.parameters)
        out += "<tr>" + cell(p.name) + cell(valueParen(p.value, p.sigma), true) + cell(p.unit) +
               "</tr>\n";
    out += "</table>\n";
    const std::size_t n = f.parameters.size();
    // The matrix is flat, row after row, so its size must be n * n before it is indexed. With
    // three parameters, row 1 and column 2 are found at 1 * 3 + 2 = 5. A single parameter has only
    // itself to correlate with, so no table is written.
    if (n >= 2 && f.correlation.size() == n * n) {
        out += "<table class=\"corr\">\n<tr><th>" + xmlText(tr(texts, "Correlación")) + "</th>";
        for (const core::ReportParameter& p : f.parameters)
            out += "<th>" + xmlText(p.name) + "</th>";
        out += "</tr>\n";
        for (std::size_t i = 0; i < n; ++i) {
            out += "<tr><th>" + xmlText(f.parameters[i].name) + "</th>";
            // A coefficient that is not finite shows as a dash, and the row keeps its n cells.
            for (std::size_t j = 0; j < n; ++j)
                out += cell(std::isfinite(f.correlation[i * n + j])
                                ? printed("%+.3f", f.correlation[i * n + j])
                                : "—",
                            true);
            out += "</tr>\n";
        }
        out += "</table>\n";
    }
    out += "<table class=\"quality\">\n";
    // Translates the name but not the value, so a value made of words must be translated by the
    // caller.
    auto row = [&](const char* name, const std::string& value) {
        out += "<tr><th>" + xmlText(tr(texts, name)) + "</th>" + cell(value, true) + "</tr>\n";
    };
    row("Puntos usados", std::to_string(f.points));
    // The test keeps the division away from zero degrees of freedom. A χ² of 12.5 with 5 degrees
    // gives "12.5 / 5 = 2.5".
    if (std::isfinite(f.chi2) && f.ndf > 0) {
        row("χ²/ndf", printed("%.4g", f.chi2) + " / " + std::to_string(f.ndf) + " = " +
                          printed("%.3g", f.chi2 / f.ndf));
    } else {
        row("χ²/ndf", tr(texts, "sin grados de libertad"));
    }
    row("Valor p", std::isfinite(f.pValue) ? printed("%.3g", f.pValue) : "—");
    row("Ponderación",
        tr(texts, f.weighted ? "1/σ² de los puntos" : "sin pesos: σ de la dispersión"));
    // Only a factor above 1 is reported as a scaling; 1, anything smaller and nan all give "no".
    // For a χ²/ndf of 2.5 the factor shown would be 1.58.
    row("σ escaladas", f.scale > 1 ? tr(texts, "sí, por √(χ²/ndf) = ") + printed("%.2f", f.scale)
                                   : tr(texts, "no"));
    out += "</table>\n";
}

void comparisons(std::string& out, const core::ReportSection& s, const toolkit::Texts* texts) {
    if (s.comparisons.empty()) return;
    out += "<h3>" + xmlText(tr(texts, "Comparación con las tablas")) + "</h3>\n<table>\n" +
           header({tr(texts, "Magnitud"), tr(texts, "Medido"), tr(texts, "Tablas"),
                   tr(texts, "Diferencia"), tr(texts, "Fuente")});
    for (const core::ReportComparison& c : s.comparisons) {
        std::string difference;
        // Without two finite values and a tabulated one other than zero there is no relative
        // difference, and the cell stays empty. Measured 20.5 with σ 0.25 against 20 gives "+2.50
        // % (2.0 σ)": the percentage keeps its sign, the distance in σ does not.
        if (std::isfinite(c.measured) && std::isfinite(c.tabulated) && c.tabulated != 0) {
            difference = printed("%+.2f %%", 100 * (c.measured - c.tabulated) / c.tabulated);
            if (std::isfinite(c.sigma) && c.sigma > 0)
                difference += printed(" (%.1f σ)", std::fabs(c.measured - c.tabulated) / c.sigma);
        }
        const std::string unit = c.unit.empty() ? "" : " " + c.unit;
        // The tabulated value is passed with nan as its sigma, since a comparison carries an
        // uncertainty for the measured value alone.
        out += "<tr>" + cell(c.quantity) + cell(valueParen(c.measured, c.sigma) + unit, true) +
               cell(valueParen(c.tabulated, std::nan("")) + unit, true) + cell(difference, true) +
               cell(c.source) + "</tr>\n";
    }
    out += "</table>\n";
}

void results(std::string& out, const core::ReportSection& s, const toolkit::Texts* texts) {
    if (s.entries.empty()) return;
    out += "<h3>" + xmlText(tr(texts, "Resultados (como en KELVANO.CSV)")) + "</h3>\n<table>\n" +
           header({tr(texts, "Magnitud"), tr(texts, "Valor(σ)"), tr(texts, "Unidad"),
                   tr(texts, "Nota")});
    // Each row carries the numbers as the journal writes them.
    for (const core::JournalEntry& e : s.entries) {
        // `e.value` is converted back to float for entries that began as singles, so that they are
        // written with a single's digits and not with those that widening adds.
        const std::string value = e.single ? core::roundTripText(static_cast<float>(e.value))
                                           : core::roundTripText(e.value);
        // The data attributes hold value and sigma as round-trip text for programs that read the
        // page, while the visible cell has the short form with the sigma in brackets.
        out += "<tr class=\"entry\" data-quantity=\"" + xmlText(e.quantity) + "\" data-value=\"" +
               value + "\" data-sigma=\"" + core::roundTripText(e.sigma) + "\">" +
               cell(e.quantity) + cell(valueParen(e.value, e.sigma), true) + cell(e.unit) +
               "<td class=\"note\">" + xmlText(e.note) + "</td></tr>\n";
    }
    out += "</table>\n";
}

void section(std::string& out, const core::ReportSection& s, std::size_t number,
             const toolkit::Texts* texts) {
    out += "<section class=\"experiment\">\n<h2>" + std::to_string(number) + ". " +
           xmlText(toolkit::translate(texts, s.title)) + "</h2>\n";
    if (!s.time.empty()) out += "<p class=\"note\">" + xmlText(s.time) + "</p>\n";
    // The last argument is false because the figure sits inside this page; graphSvg passes true
    // for an SVG that is a file of its own.
    for (const core::ReportFigure& f : s.figures)
        out += "<figure>\n" + svgFigure(f, texts, false) + "</figure>\n";
    for (const core::ReportFit& f : s.fits) fitTable(out, f, texts);
    comparisons(out, s, texts);
    results(out, s, texts);
    if (!s.warnings.empty()) {
        out += "<h3>" + xmlText(tr(texts, "Avisos")) + "</h3>\n<ul>\n";
        // Warnings are printed as they come, without translation, unlike the heading above them
        // and the names of the settings below.
        for (const std::string& w : s.warnings)
            out += "<li class=\"warn\">" + xmlText(w) + "</li>\n";
        out += "</ul>\n";
    }
    if (!s.settings.empty()) {
        out += "<h3>" + xmlText(tr(texts, "Parámetros en vigor")) + "</h3>\n<table>\n";
        for (const core::ReportSetting& p : s.settings)
            out += "<tr><th>" + xmlText(toolkit::translate(texts, p.name)) + "</th>" +
                   cell(p.value) + "</tr>\n";
        out += "</table>\n";
    }
    if (!s.files.empty()) {
        out += "<h3>" + xmlText(tr(texts, "Ficheros leídos")) + "</h3>\n<table>\n" +
               header({tr(texts, "Fichero"), tr(texts, "Serie"), "CRC-32"});
        for (const core::ReportFile& f : s.files)
            out +=
                "<tr>" + cell(f.name) + cell(f.series, true) + cell(crcText(f), true) + "</tr>\n";
        out += "</table>\n";
    }
    out += "</section>\n";
}

}  // namespace

std::string reportHtml(std::span<const core::ReportSection> sections, const ReportHead& head,
                       const toolkit::Texts* texts) {
    const std::string title = tr(texts, "Informe de laboratorio");
    // The texts in the code are Spanish, so a page without a catalogue, or with an empty one, is
    // marked "es", and one with a catalogue "en".
    std::string out = "<!DOCTYPE html>\n<html lang=\"" +
                      std::string(texts != nullptr && !texts->empty() ? "en" : "es") +
                      "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + xmlText(title) +
                      "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    out += "<header class=\"head\">\n<h1>" + xmlText(title) + "</h1>\n<table>\n";
    out += "<tr><th>" + xmlText(tr(texts, "Fecha")) + "</th>" + cell(head.date) + "</tr>\n";
    out += "<tr><th>" + xmlText(tr(texts, "Programa")) + "</th>" + cell(head.version) + "</tr>\n";
    out += "<tr><th>" + xmlText(tr(texts, "Secciones")) + "</th>" +
           cell(std::to_string(sections.size())) + "</tr>\n</table>\n";
    // With no sections the page is still complete: this sentence takes the place of the contents,
    // and the loop at the end adds nothing.
    if (sections.empty())
        out += "<p>" + xmlText(tr(texts, "Todavía no hay resultados calculados.")) + "</p>\n";
    else {
        out += "<ol class=\"contents\">\n";
        for (const core::ReportSection& s : sections)
            out += "<li>" + xmlText(toolkit::translate(texts, s.title)) + "</li>\n";
        out += "</ol>\n";
    }
    out += "</header>\n";
    std::size_t n = 0;
    // Numbers run from 1 in the same order as the numbered list of contents, so both must go over
    // the same sections for the headings to agree with it.
    for (const core::ReportSection& s : sections) section(out, s, ++n, texts);
    return out + "</body>\n</html>\n";
}

}  // namespace files
