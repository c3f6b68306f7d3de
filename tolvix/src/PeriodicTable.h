// Element data for atomic numbers 0 (the dummy element "X") to 118.
#ifndef MIRAVEL_PERIODICTABLE_H
#define MIRAVEL_PERIODICTABLE_H

#include <string>

namespace miravel {

class PeriodicTable {
public:
    static constexpr int NumElements = 118;
    static constexpr int UnknownElement = -1;

    struct ElementInformation {
        std::string symbol;
        int atomicNumber = 0;
        int numCoreElectrons = 0;
        int numValenceElectrons = 0;
        double covalentRadiusI = 0.0;    // Angstrom
        double covalentRadiusII = 0.0;   // Angstrom
        double covalentRadiusIII = 0.0;  // Angstrom
        double weight = 0.0;             // atomic mass units
        double spin2p1 = 1.0;
    };

    static const char* const ElementSymbols[NumElements + 1];
    static const double Weights[NumElements + 1];
    static const double ElementCovalentRadii_I[NumElements + 1];
    static const double ElementCovalentRadii_II[NumElements + 1];
    static const double ElementCovalentRadii_III[NumElements + 1];
    static const int NumCoreElectrons[NumElements + 1];
    static const int Spin2p1[NumElements + 1];

    // Fills info for atomic number index and returns index, or returns UnknownElement and
    // leaves info as it was.
    static int WriteElementInformation(int index, ElementInformation& info);
    static int GetElementInformation(int index, ElementInformation& info);
    // Exact, case-sensitive symbol lookup; returns the atomic number or UnknownElement.
    static int GetElementInformation(const std::string& symbol, ElementInformation& info);
    // Prints the table with its data sources on standard output.
    static void List();
};

}  // namespace miravel

#endif
