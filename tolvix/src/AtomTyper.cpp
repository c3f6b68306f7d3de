#include "AtomTyper.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace miravel {

const char* const AtomTyper::HTypes[25] = {
    "HGA1", "HGA2", "HGA3", "HGA4", "HGA5", "HGA6", "HGA7", "HGAAM0", "HGAAM1", "HGAAM2",
    "HGP1", "HGP2", "HGP3", "HGP4", "HGP5", "HGPAM1", "HGPAM2", "HGPAM3", "HGR51", "HGR52",
    "HGR53", "HGR61", "HGR62", "HGR63", "HGR71"};
const char* const AtomTyper::BTypes[1] = {"BG201"};
const char* const AtomTyper::CTypes[58] = {
    "CG1T1", "CG1T2", "CG1N1", "CG2D1", "CG2D2", "CG2D1O", "CG2D2O", "CG2DC1", "CG2DC2",
    "CG2DC3", "CG2N1", "CG2N2", "CG2O1", "CG2O2", "CG2O3", "CG2O4", "CG2O5", "CG2O6",
    "CG2O7", "CG2R51", "CG2R52", "CG2R53", "CG2R57", "CG25C1", "CG25C2", "CG251O", "CG252O",
    "CG2R61", "CG2R62", "CG2R63", "CG2R64", "CG2R66", "CG2R67", "CG2RC0", "CG2R71", "CG2RC7",
    "CG301", "CG302", "CG311", "CG312", "CG314", "CG321", "CG322", "CG323", "CG324", "CG331",
    "CG334", "CG3AM0", "CG3AM1", "CG3AM2", "CG3C31", "CG3C41", "CG3C50", "CG3C51", "CG3C52",
    "CG3C53", "CG3C54", "CG3RC1"};
const char* const AtomTyper::NTypes[29] = {
    "NG1T1", "NG2D1", "NG2S0", "NG2S1", "NG2S2", "NG2S3", "NG2O1", "NG2P1", "NG2R43", "NG2R50",
    "NG2R51", "NG2R52", "NG2R53", "NG2R57", "NG2R60", "NG2R61", "NG2R62", "NG2R67", "NG2RC0",
    "NG301", "NG311", "NG321", "NG331", "NG3C51", "NG3N1", "NG3P0", "NG3P1", "NG3P2", "NG3P3"};
const char* const AtomTyper::OTypes[19] = {
    "OG2D1", "OG2D2", "OG2D3", "OG2D4", "OG2D5", "OG2N1", "OG2P1", "OG2R50", "OG3R60", "OG301",
    "OG302", "OG303", "OG304", "OG311", "OG312", "OG3C31", "OG3C51", "OG3C61", "OG2S1"};
const char* const AtomTyper::FTypes[5] = {"FGA1", "FGA2", "FGA3", "FGP1", "FGR1"};
const char* const AtomTyper::PTypes[3] = {"PG0", "PG1", "PG2"};
const char* const AtomTyper::STypes[10] = {
    "SG2D1", "SG2R50", "SG311", "SG301", "SG302", "SG3O1", "SG3O2", "SG3O3", "SG2P1", "SG2P2"};
const char* const AtomTyper::ClTypes[3] = {"CLGA1", "CLGA3", "CLGR1"};
const char* const AtomTyper::BrTypes[4] = {"BRGA1", "BRGA2", "BRGA3", "BRGR1"};
const char* const AtomTyper::ITypes[1] = {"IGR1"};

namespace {

// The ring size (0, 5 or 6) that name j of the carbon, nitrogen or oxygen table asks for.
const int CTypeRingSizes[58] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // CG1T1 .. CG2O7
    5, 5, 5, 5, 5, 5, 5, 5,                                   // CG2R51 .. CG252O
    6, 6, 6, 6, 6, 6, 6, 6,                                   // CG2R61 .. CG2R71
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // CG2RC7 .. CG3C41
    5, 5, 5, 5, 5, 5};                                        // CG3C50 .. CG3RC1
const int NTypeRingSizes[29] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0,  // NG1T1 .. NG2R43
    5, 5, 5, 5, 5,              // NG2R50 .. NG2R57
    6, 6, 6, 6, 6,              // NG2R60 .. NG2RC0
    0, 0, 0, 0,                 // NG301 .. NG331
    5,                          // NG3C51
    0, 0, 0, 0, 0};             // NG3N1 .. NG3P3
const int OTypeRingSizes[19] = {
    0, 0, 0, 6, 0, 0, 0, 5, 6, 0, 0, 0, 0, 0, 0, 0, 5, 6, 0};

// One per-element network: its key, its names and, for C, N and O, its ring-size table.
struct ElementNetwork {
    int atomicNumber;
    const char* const* names;
    int numNames;
    const int* ringSizes;
};

// In the order in which the element blocks follow one another in the weight table.
const ElementNetwork Networks[] = {
    {1, AtomTyper::HTypes, int(std::size(AtomTyper::HTypes)), nullptr},
    {35, AtomTyper::BrTypes, int(std::size(AtomTyper::BrTypes)), nullptr},
    {5, AtomTyper::BTypes, int(std::size(AtomTyper::BTypes)), nullptr},
    {6, AtomTyper::CTypes, int(std::size(AtomTyper::CTypes)), CTypeRingSizes},
    {7, AtomTyper::NTypes, int(std::size(AtomTyper::NTypes)), NTypeRingSizes},
    {8, AtomTyper::OTypes, int(std::size(AtomTyper::OTypes)), OTypeRingSizes},
    {9, AtomTyper::FTypes, int(std::size(AtomTyper::FTypes)), nullptr},
    {15, AtomTyper::PTypes, int(std::size(AtomTyper::PTypes)), nullptr},
    {16, AtomTyper::STypes, int(std::size(AtomTyper::STypes)), nullptr},
    {17, AtomTyper::ClTypes, int(std::size(AtomTyper::ClTypes)), nullptr},
    {53, AtomTyper::ITypes, int(std::size(AtomTyper::ITypes)), nullptr},
};

constexpr int HiddenWidth = 16;

const ElementNetwork* FindNetwork(int atomicNumber) {
    for (const ElementNetwork& e : Networks)
        if (e.atomicNumber == atomicNumber) return &e;
    return nullptr;
}

// Fills one layer from the next numbers of the table: hop matrices row by row, then bias.
AtomTyper::Layer ReadLayer(int inputs, int outputs, int hops, const double*& next) {
    AtomTyper::Layer layer;
    for (int k = 0; k < hops; ++k) {
        Eigen::MatrixXd w = Eigen::MatrixXd::Zero(inputs, outputs);
        for (int r = 0; r < inputs; ++r)
            for (int c = 0; c < outputs; ++c) w(r, c) = *next++;
        layer.weights.push_back(w);
    }
    layer.bias = Eigen::RowVectorXd::Zero(outputs);
    for (int c = 0; c < outputs; ++c) layer.bias(c) = *next++;
    return layer;
}

// A degree-0 atom gets the factor 0 instead of pow(0, -0.5) = inf, which would turn every
// product of the propagation into NaN; it then keeps only its own hop-0 term.
double DegreeFactor(double degree) {
    return degree == 0.0 ? 0.0 : std::pow(degree, -0.5);
}

// A negative entry becomes 0.0; NaN and -0.0 stay as they are.
double Rectify(double v) {
    return v < 0.0 ? 0.0 : v;
}

// Normalised exponentials in the form 1 / sum exp(h_i - h_j), which gives 0.0 rather than
// NaN when a difference overflows.
std::vector<double> Probabilities(const Eigen::RowVectorXd& h) {
    std::vector<double> p(h.size());
    for (Eigen::Index j = 0; j < h.size(); ++j) {
        double s = 0.0;
        for (Eigen::Index i = 0; i < h.size(); ++i) s += std::exp(h(i) - h(j));
        p[j] = 1.0 / s;
    }
    return p;
}

// Six-ring atoms may also take the names that ask for no ring (the saturated and other
// non-aromatic ring atoms carry chain types); five-ring names stay strict. A five/six
// fusion atom carries five-ring names (CG3C50, CG3RC1) as well as six-ring ones.
bool RingSizeFits(int required, int ringSize) {
    return required == ringSize || (required == 0 && ringSize == 6) ||
           ringSize == AtomTyper::FiveAndSixRing;
}

// The neighbour-count bits of the element's first name in AtomTyperNeighbourCounts.
const unsigned char* NeighbourCountsOf(const ElementNetwork* network) {
    const unsigned char* first = AtomTyperNeighbourCounts;
    for (const ElementNetwork& e : Networks) {
        if (&e == network) break;
        first += e.numNames;
    }
    return first;
}

// Whether name j of the element shows the neighbour count in the data; a count the table
// cannot hold shows for no name.
bool ShowsNeighbourCount(const unsigned char* counts, int j, int neighbours) {
    return neighbours >= 0 && neighbours < 8 && (counts[j] >> neighbours & 1) != 0;
}

}  // namespace

AtomTyper::AtomTyper() : AtomTyper(AtomTyperWeights) {}

AtomTyper::AtomTyper(const double* weightTable) : K(2) {
    const double* next = weightTable;
    for (const ElementNetwork& e : Networks) {
        const int widths[] = {1, HiddenWidth, HiddenWidth, e.numNames};
        std::vector<Layer> layers;
        for (int l = 0; l < 3; ++l) layers.push_back(ReadLayer(widths[l], widths[l + 1], K + 1, next));
        models[e.atomicNumber] = layers;
    }
    for (const ElementNetwork& e : Networks) typeTables[e.atomicNumber] = e.names;
}

void AtomTyper::Type(const std::vector<int>& atomicNumbers, const std::vector<int>& ringSizes,
                     const Eigen::MatrixXd& adjacency, std::vector<std::string>& types) const {
    Type(atomicNumbers, ringSizes, Eigen::SparseMatrix<double>(adjacency.sparseView()), types);
}

void AtomTyper::Type(const std::vector<int>& atomicNumbers, const std::vector<int>& ringSizes,
                     const Eigen::SparseMatrix<double>& adjacency, std::vector<std::string>& types) const {
    std::vector<std::vector<double>> probabilities;
    CalcTAGCN(atomicNumbers, adjacency, probabilities);
    AssignTypes(atomicNumbers, ringSizes, NeighbourCounts(adjacency), probabilities, types);
}

std::vector<int> AtomTyper::NeighbourCounts(const Eigen::SparseMatrix<double>& adjacency) {
    std::vector<int> counts(std::size_t(adjacency.cols()), 0);
    for (Eigen::Index j = 0; j < adjacency.outerSize(); ++j)
        for (Eigen::SparseMatrix<double>::InnerIterator it(adjacency, j); it; ++it)
            counts[std::size_t(it.col())] += it.row() != it.col() && it.value() != 0.0;
    return counts;
}

void AtomTyper::CalcTAGCN(const std::vector<int>& atomicNumbers, const Eigen::MatrixXd& adjacency,
                          std::vector<std::vector<double>>& probabilities) const {
    CalcTAGCN(atomicNumbers, Eigen::SparseMatrix<double>(adjacency.sparseView()), probabilities);
}

// The hop-k features P_k H are formed as P_1 (P_(k-1) H) with the sparse P_1 = D A D, which
// equals (P_1^k) H: the work grows with the bonds, never with N^2.
void AtomTyper::CalcTAGCN(const std::vector<int>& atomicNumbers, const Eigen::SparseMatrix<double>& adjacency,
                          std::vector<std::vector<double>>& probabilities) const {
    const Eigen::Index n = Eigen::Index(atomicNumbers.size());
    std::vector<int> elements(atomicNumbers);
    std::sort(elements.begin(), elements.end());
    elements.erase(std::unique(elements.begin(), elements.end()), elements.end());

    Eigen::VectorXd factor(n);
    Eigen::MatrixXd X(n, 1);
    for (Eigen::Index i = 0; i < n; ++i) {
        factor(i) = DegreeFactor(adjacency.col(i).sum());
        X(i, 0) = double(atomicNumbers[i]);
    }
    const Eigen::SparseMatrix<double> P1 = factor.asDiagonal() * adjacency * factor.asDiagonal();

    probabilities.assign(atomicNumbers.size(), std::vector<double>(1, 1.0));
    for (int e : elements) {
        const auto model = models.find(e);
        if (model == models.end()) continue;
        // Every atom passes its features on to its neighbours, so the whole graph is
        // evaluated; only the rows of this element's atoms are kept.
        Eigen::MatrixXd H = X;
        for (const Layer& layer : model->second) {
            Eigen::MatrixXd S = H * layer.weights[0];
            Eigen::MatrixXd hop = H;
            for (int k = 1; k <= K; ++k) {
                hop = P1 * hop;
                S += hop * layer.weights[k];
            }
            S.rowwise() += layer.bias;
            H = S.unaryExpr(&Rectify);
        }
        for (Eigen::Index r = 0; r < n; ++r)
            if (atomicNumbers[r] == e) probabilities[r] = Probabilities(H.row(r));
    }
}

void AtomTyper::AssignTypes(const std::vector<int>& atomicNumbers, const std::vector<int>& ringSizes,
                            const std::vector<int>& neighbourCounts,
                            const std::vector<std::vector<double>>& probabilities,
                            std::vector<std::string>& types) const {
    types.clear();
    for (std::size_t i = 0; i < ringSizes.size(); ++i) {
        // Missing entries of a short argument count as an unknown element or as no
        // probabilities; nothing outside the arguments or the tables is read.
        const auto table = i < atomicNumbers.size() ? typeTables.find(atomicNumbers[i]) : typeTables.end();
        const ElementNetwork* network = table == typeTables.end() ? nullptr : FindNetwork(table->first);
        if (network == nullptr) {
            types.push_back(UnknownType);
            continue;
        }
        const std::size_t numValues = i < probabilities.size() ? probabilities[i].size() : 0;
        const std::size_t numCandidates = std::min(numValues, std::size_t(network->numNames));
        const unsigned char* counts = NeighbourCountsOf(network);
        const int neighbours = i < neighbourCounts.size() ? neighbourCounts[i] : -1;
        const auto fitsRing = [&](int j) {
            return network->ringSizes == nullptr || RingSizeFits(network->ringSizes[j], ringSizes[i]);
        };
        // A name the data never shows with this many neighbours contradicts the bonding. Where
        // no name fits both the ring size and the count, the count alone decides, as the firmer
        // of the two; where no name shows the count at all, the ring size alone.
        bool anyShowsCount = false;
        bool anyFitsBoth = false;
        for (int j = 0; j < network->numNames; ++j) {
            const bool shows = ShowsNeighbourCount(counts, j, neighbours);
            anyShowsCount = anyShowsCount || shows;
            anyFitsBoth = anyFitsBoth || (shows && fitsRing(j));
        }
        const bool byRing = anyFitsBoth || !anyShowsCount;
        int best = -1;
        double bestValue = -1.0;
        for (std::size_t j = 0; j < numCandidates; ++j) {
            if (byRing && !fitsRing(int(j))) continue;
            if (anyShowsCount && !ShowsNeighbourCount(counts, int(j), neighbours)) continue;
            if (probabilities[i][j] > bestValue) {
                best = int(j);
                bestValue = probabilities[i][j];
            }
        }
        types.push_back(table->second[best >= 0 ? best : 0]);
    }
}

}  // namespace miravel
