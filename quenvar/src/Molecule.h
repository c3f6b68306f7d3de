// One kind of rigid molecule: atoms, force-field parameters and its placement by Euler angles.
#ifndef QUENVAR_MOLECULE_H
#define QUENVAR_MOLECULE_H

#include <map>
#include <string>
#include <vector>

namespace quenvar {

// Lower-case element symbol to atomic number: "x" (dummy) 0, "h" 1, ... "og" 118.
extern const std::map<std::string, int> Symbol2ZCharges;

class Molecule {
public:
    Molecule();
    // Reads a rigid-molecule file; every fault of the file ends the run with its message.
    explicit Molecule(const std::string& fileName);

    void MoveToCenter();

    int GetNumAtoms() const { return num_atoms; }
    const std::string& GetComments() const { return comments; }
    const std::string& GetForceComments() const { return force_comments; }
    const std::vector<double>& GetICoords() const { return icoords; }
    const std::vector<std::string>& GetSymbols() const { return symbols; }
    const std::vector<int>& GetZCharges() const { return zcharges; }
    // Per atom: charge, square root of epsilon, sigma.
    const std::vector<double>& GetParameters() const { return parameters; }
    double GetTotalQ() const { return total_q; }

    // x6 = (phi, theta, psi, centre x, y, z). Writes 3N positions into xyz and one 3 x 6
    // derivative block per atom (rows x, y, z; columns the six variables) into jacobian.
    void CalcGlobalCoordinates(const double* x6, double* xyz, double* jacobian) const;
    // Fits the six placement variables to 3N target positions by least squares and prints them.
    void CalcRigidCoordinates(const double* xyz, double* x6) const;

private:
    int num_atoms;
    std::string comments;
    std::vector<double> icoords;
    std::vector<std::string> symbols;
    std::vector<int> zcharges;
    std::string force_comments;
    std::vector<double> parameters;
    double total_q;

    // Append one atom, or one atom's parameters, read from a line of the file.
    void ReadAtomLine(const std::string& fileName, const std::string& line);
    void ReadParameterLine(const std::string& fileName, const std::string& line);

    static double evaluate(void* instance, const double* x, double* g, const int n,
                           const double step);
    static int progress(void* instance, const double* x, const double* g, const double fx,
                        const double xnorm, const double gnorm, const double step, int n, int k,
                        int ls);
};

}  // namespace quenvar

#endif
