// The graph-network atom typer: one three-layer topology-adaptive graph convolution
// network per element turns a molecular graph into one CGenFF atom-type name per atom.
#ifndef MIRAVEL_ATOMTYPER_H
#define MIRAVEL_ATOMTYPER_H

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <map>
#include <string>
#include <vector>

namespace miravel {

// The trained weights of the eleven networks, element block after element block, each
// block layer 1, 2, 3, each layer its hop-0, hop-1 and hop-2 matrices row by row and then
// its bias (generated into AtomTyperWeights.cpp).
constexpr int AtomTyperWeightCount = 17070;
extern const double AtomTyperWeights[AtomTyperWeightCount];

// Per type name, the elements in the order of the weight table and each element's names in
// output order: bit k is set when atoms of that name show k bonded neighbours in the
// CGenFF-typed data (generated into AtomTyperWeights.cpp with the weights).
constexpr int AtomTyperTypeCount = 158;
extern const unsigned char AtomTyperNeighbourCounts[AtomTyperTypeCount];

class AtomTyper {
public:
    // One graph-convolution layer: weights[k] (inputs x outputs) weighs the hop-k
    // propagated features; bias is added to every atom's outputs.
    struct Layer {
        std::vector<Eigen::MatrixXd> weights;
        Eigen::RowVectorXd bias;
    };

    static constexpr const char* UnknownType = "X";
    // The ring size of an atom that lies in both a five- and a six-membered ring: it may
    // take the names of either size and the chain names.
    static constexpr int FiveAndSixRing = 56;

    // Type names in the order of the outputs of the element's last layer.
    static const char* const HTypes[25];
    static const char* const BTypes[1];
    static const char* const CTypes[58];
    static const char* const NTypes[29];
    static const char* const OTypes[19];
    static const char* const FTypes[5];
    static const char* const PTypes[3];
    static const char* const STypes[10];
    static const char* const ClTypes[3];
    static const char* const BrTypes[4];
    static const char* const ITypes[1];

    // Builds the networks from the compiled-in weight table.
    AtomTyper();
    // Builds the networks from a caller's table of AtomTyperWeightCount values laid out
    // like AtomTyperWeights.
    explicit AtomTyper(const double* weightTable);

    // Types a molecule: types receives one name per entry of ringSizes, in atom order. The
    // adjacency is N x N, 1.0 for every bonded pair; the sparse form lets large molecules
    // be typed in time and memory that grow with their bonds. A ring size is 0, 5, 6 or
    // FiveAndSixRing.
    void Type(const std::vector<int>& atomicNumbers, const std::vector<int>& ringSizes,
              const Eigen::MatrixXd& adjacency, std::vector<std::string>& types) const;
    void Type(const std::vector<int>& atomicNumbers, const std::vector<int>& ringSizes,
              const Eigen::SparseMatrix<double>& adjacency, std::vector<std::string>& types) const;

    // Per atom, the probability of every name of its element's table, or the single
    // value 1.0 for an atom whose element has no network.
    void CalcTAGCN(const std::vector<int>& atomicNumbers, const Eigen::MatrixXd& adjacency,
                   std::vector<std::vector<double>>& probabilities) const;
    void CalcTAGCN(const std::vector<int>& atomicNumbers, const Eigen::SparseMatrix<double>& adjacency,
                   std::vector<std::vector<double>>& probabilities) const;

    // Per atom, the most probable eligible name (the first of equal maxima). A name is
    // eligible when it fits the atom's ring size and shows its neighbour count in the data;
    // when no name passes both, the neighbour count alone decides, and when no name shows
    // that count, the ring size alone.
    void AssignTypes(const std::vector<int>& atomicNumbers, const std::vector<int>& ringSizes,
                     const std::vector<int>& neighbourCounts,
                     const std::vector<std::vector<double>>& probabilities,
                     std::vector<std::string>& types) const;

    // Per atom, the number of atoms bonded to it: the nonzero entries of its column of the
    // adjacency outside the diagonal.
    static std::vector<int> NeighbourCounts(const Eigen::SparseMatrix<double>& adjacency);

    std::map<int, std::vector<Layer>> models;
    int K;
    std::map<int, const char* const*> typeTables;
};

}  // namespace miravel

#endif
