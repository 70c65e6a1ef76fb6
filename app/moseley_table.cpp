/*
 * Turns absorber scans into a tab-separated table of edges followed by summary lines. Each
 * argument is split into path and element, read and checked for an element before the next one is
 * taken. The collected scans, with an optional emission spectrum, then go to analysis::moseley in
 * one call, and its rows and fits are printed. Input errors return before the first write to out,
 * so a failed read leaves no partial table.
 */
#include "app/moseley_table.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "analysis/moseley_pipeline.h"
#include "app/table_output.h"
#include "files/spectrum_reader.h"
#include "science/reference_data.h"

namespace app {

namespace {

// stat follows symbolic links, so a link to a regular file counts; a directory or a missing path
// does not.
bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// FILE:ELEMENT, unless FILE:ELEMENT is itself a file.
void splitElement(const std::string& arg, std::string& path, int& Z) {
    path = arg;
    Z = 0;
    const std::size_t colon = arg.rfind(':');
    // The whole argument is tested as a file first, so an existing file with a colon in its name
    // keeps it. Otherwise "foil.txt:Zr" gives path "foil.txt" and Z 40.
    if (colon == std::string::npos || colon == 0 || isFile(arg)) return;
    const int z = analysis::elementOfWord(arg.substr(colon + 1));
    // A suffix that is no element leaves the whole argument as the path and Z at 0, so the message
    // for a failed read shows the argument as typed.
    if (z == 0) return;
    path = arg.substr(0, colon);
    Z = z;
}

// A spectrum text file, or a message.
bool readScan(const std::string& path, analysis::MoseleyScan& scan, std::string& why) {
    if (!isFile(path)) {
        why = "cannot open '" + path + "'";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that exists but cannot be opened passes isFile and is caught here: the failed open
    // sets the fail bit without end of file.
    if (!in && !in.eof()) {
        why = "cannot read '" + path + "'";
        return false;
    }
    const files::TextSpectrum t = files::parseSpectrumText(std::string_view(bytes));
    // A truncated spectrum is accepted as long as it has at least one point; the other end states
    // are refused with the line reached.
    if ((t.end != files::TextEnd::Complete && t.end != files::TextEnd::Truncated) ||
        t.points.angle.empty()) {
        why = path + ": line " + std::to_string(t.line) + ": not a spectrum of three columns";
        return false;
    }
    scan.name = path;
    // The file is read in binary, so the heading is cut at either CR or LF. With no line end, the
    // whole text is the heading.
    scan.heading = bytes.substr(0, bytes.find_first_of("\r\n"));
    scan.angle.assign(t.points.angle.begin(), t.points.angle.end());
    scan.rate.assign(t.points.rate.begin(), t.points.rate.end());
    scan.lambda.assign(t.points.lambda.begin(), t.points.lambda.end());
    return true;
}

}  // namespace

int printMoseley(const std::vector<std::string>& named, const std::string& emission,
                 const core::ReferenceParams& reference, std::ostream& out, std::ostream& err) {
    analysis::MoseleyInput in;
    in.reference = reference;
    const int anodeZ = science::elementNumber(reference.anodeSet ? reference.anode : "Cu");
    for (const std::string& arg : named) {
        analysis::MoseleyScan scan;
        std::string path, why;
        splitElement(arg, path, scan.Z);
        if (!readScan(path, scan, why)) {
            err << "kelvano: " << why << "\n";
            return 1;
        }
        // This only tests that an element can be found; scan.Z stays 0 for the analysis. An
        // element given in the argument skips the test.
        if (scan.Z == 0 && analysis::elementOfScan(path, scan.heading, anodeZ) == 0) {
            err << "kelvano: " << path
                << ": no one element in its name or heading; name it as FILE:ELEMENT\n";
            return 2;
        }
        in.scans.push_back(std::move(scan));
    }
    analysis::MoseleyScan emissionScan;
    if (!emission.empty()) {
        std::string why;
        if (!readScan(emission, emissionScan, why)) {
            err << "kelvano: " << why << "\n";
            return 1;
        }
        // Only a pointer is stored, so emissionScan must stay alive until analysis::moseley has
        // returned.
        in.emission = &emissionScan;
    }
    const analysis::MoseleyResult r = analysis::moseley(in);

    out << "file\telement\tZ\tedge_deg\tsigma_deg\tlambda_pm\tsigma_pm\tE_keV\tsigma_keV\tE_table_"
           "keV\tsigma_K\tnote\n";
    // Atomic numbers with a K edge, each held once: two copper scans count as one element.
    std::set<int> elements;
    for (const analysis::MoseleyRow& row : r.rows) {
        const std::string& file = in.scans[row.scan].name;
        const std::string symbol = science::elementSymbol(row.Z);
        // The nine tabs after Z leave the eight numeric columns blank and put the reason in the
        // twelfth, the note.
        if (!row.ok()) {
            out << file << "\t" << symbol << "\t" << row.Z
                << "\t\t\t\t\t\t\t\t\tno edge: " << row.problem << "\n";
            continue;
        }
        for (const analysis::MoseleyEdge& e : row.edges) {
            out << file << "\t" << symbol << "\t" << row.Z << "\t" << fixedText(e.step.angle, 4)
                << "\t" << fixedText(e.step.sigma, 4) << "\t" << fixedText(e.measured.lambda, 3)
                << "\t" << fixedText(e.measured.sigmaLambda, 3) << "\t"
                << fixedText(e.measured.energy, 4) << "\t" << fixedText(e.measured.sigmaEnergy, 4)
                << "\t" << fixedText(e.tabulatedKeV, 4) << "\t" << fixedText(e.screening, 3) << "\t"
                << e.shell << " edge";
            if (e.step.errorScale > 1)
                out << "; sigma x " << fixedText(e.step.errorScale, 1) << " from the scatter";
            if (!e.step.weighted) out << "; unweighted";
            if (e.step.leftOut > 0) out << "; " << e.step.leftOut << " points of rate 0 left out";
            out << "\n";
            if (e.shell == "K") elements.insert(row.Z);
        }
        // A row without a finite doublet screening gets no doublet line. The five tabs after Z put
        // the L2-L3 separation under E_keV and its sigma under sigma_keV.
        if (std::isfinite(row.lDoubletScreening))
            out << file << "\t" << symbol << "\t" << row.Z << "\t\t\t\t\t"
                << fixedText(row.lSeparation, 4) << "\t" << fixedText(row.sigmaLSeparation, 4)
                << "\t" << fixedText(row.tabulatedLSeparation, 4) << "\t"
                << fixedText(row.lDoubletScreening, 3)
                << "\tdoublet L2-L3: E(L2) - E(L3) and sigma_L\n";
    }
    const science::MoseleyFit& m = r.measured;
    const science::MoseleyFit& t = r.tabulated;
    // The fit has two unknowns, the Rydberg energy and the screening, so K edges of one element
    // cannot fix both. When this is false the names are still printed with blank values, which
    // keeps the set of lines constant.
    const bool fitted = m.ok && elements.size() >= 2;
    out << "R_inf_eV\t" << (fitted ? fixedText(m.rydberg, 3) : "") << "\t"
        << (fitted ? fixedText(m.sigmaRydberg, 3) : "");
    if (fitted && m.errorScale > 1)
        out << "\tsigma x " << fixedText(m.errorScale, 1) << " from the scatter";
    out << "\n";
    out << "screening\t" << (fitted ? fixedText(m.screening, 3) : "") << "\t"
        << (fitted ? fixedText(m.sigmaScreening, 3) : "") << "\n";
    out << "chi2_per_ndf\t" << (fitted ? fixedText(m.chi2PerNdf, 2) : "") << "\n";
    // The tabulated fit depends on its own ok flag, so it can be filled in while the measured
    // values are blank.
    out << "R_inf_table_eV\t" << (t.ok ? fixedText(t.rydberg, 3) : "") << "\t"
        << (t.ok ? fixedText(t.sigmaRydberg, 3) : "") << "\tthe same fit on the tabulated edges\n";
    out << "screening_table\t" << (t.ok ? fixedText(t.screening, 3) : "") << "\t"
        << (t.ok ? fixedText(t.sigmaScreening, 3) : "") << "\n";
    out << "offset_deg\t" << fixedText(r.offset, 4) << "\t" << fixedText(r.sigmaOffset, 4) << "\t"
        << (r.offsetFromEmission ? "from the emission spectrum's lines" : "none") << "\n";
    if (!fitted) {
        err << "kelvano: no Moseley fit: fewer than two elements give an edge\n";
        return 1;
    }
    return 0;
}

}  // namespace app
