// Ring finder: the chordless rings of an undirected Boost graph, each once, as vertex lists
// in normal form (smallest vertex first, then the smaller of its two ring neighbours),
// in ascending lexicographic order.
//
// Fused and caged frameworks have exponentially many chordless rings (C60 has 255,242), so the
// search is output-sensitive and bounded. The rings whose smallest vertex is s are grown as
// chordless paths s, v1, ..., vk over vertices above s, within the biconnected block of the
// edge s-v1 (a ring and its chords never leave one block). A path is extended only towards a
// neighbour from which the ring can still be closed without a chord, which a breadth-first
// search decides; so every branch of the search ends in at least one ring, and the work is
// bounded by the size of the output times the size of the block.
#ifndef UDGCD_H
#define UDGCD_H

#include <algorithm>
#include <boost/graph/adjacency_list.hpp>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace udgcd {

// How far one search may go before it gives up.
struct Budget {
    // Atoms of all listed rings together (the sum of the ring sizes): bounds the memory of the list.
    std::uint64_t maxRingAtoms = 10000000;
    // Neighbour-list entries examined: bounds the time.
    std::uint64_t maxSteps = 1000000000;
};

enum class Status { Complete, TooManyRingAtoms, TooManySteps };

namespace detail {

// The graph in compressed form: the neighbours of v are nbr[first[v]] .. nbr[first[v + 1] - 1],
// ascending, without self-loops or repeats; block[e] is the biconnected block of edge entry e.
struct Graph {
    std::vector<std::size_t> first;
    std::vector<std::size_t> nbr;
    std::vector<std::size_t> block;

    std::size_t Size() const { return first.size() - 1; }
    // The entry of edge w-v in the list of w.
    std::size_t Reverse(std::size_t v, std::size_t w) const {
        return std::size_t(std::lower_bound(nbr.begin() + first[w], nbr.begin() + first[w + 1], v) - nbr.begin());
    }
};

template <typename graph_t>
Graph Compress(const graph_t& g) {
    const std::size_t n = boost::num_vertices(g);
    std::vector<std::vector<std::size_t>> lists(n);
    typename boost::graph_traits<graph_t>::edge_iterator e, end;
    for (boost::tie(e, end) = boost::edges(g); e != end; ++e) {
        const std::size_t a = boost::source(*e, g), b = boost::target(*e, g);
        if (a == b) continue;
        lists[a].push_back(b);
        lists[b].push_back(a);
    }
    Graph c;
    c.first.assign(1, 0);
    for (std::vector<std::size_t>& list : lists) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        c.nbr.insert(c.nbr.end(), list.begin(), list.end());
        c.first.push_back(c.nbr.size());
    }
    return c;
}

// Labels every edge entry with its biconnected block (Hopcroft and Tarjan), without recursion
// so that long chains cannot exhaust the stack.
inline void LabelBlocks(Graph& g) {
    const std::size_t n = g.Size(), none = std::size_t(-1);
    g.block.assign(g.nbr.size(), none);
    std::vector<std::size_t> order(n, none), low(n, 0), edges, source(g.nbr.size());
    for (std::size_t v = 0; v < n; ++v)
        for (std::size_t e = g.first[v]; e < g.first[v + 1]; ++e) source[e] = v;
    struct Frame {
        std::size_t v, parent, next;
    };
    std::vector<Frame> frames;
    std::size_t time = 0, blocks = 0;
    for (std::size_t root = 0; root < n; ++root) {
        if (order[root] != none) continue;
        order[root] = low[root] = time++;
        frames.push_back({root, none, g.first[root]});
        while (!frames.empty()) {
            Frame& f = frames.back();
            const std::size_t v = f.v;
            if (f.next < g.first[v + 1]) {
                const std::size_t e = f.next++;
                const std::size_t w = g.nbr[e];
                if (w == f.parent) continue;
                if (order[w] == none) {
                    edges.push_back(e);
                    order[w] = low[w] = time++;
                    frames.push_back({w, v, g.first[w]});
                } else if (order[w] < order[v]) {  // a back edge, met from its lower end
                    edges.push_back(e);
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            const std::size_t parent = f.parent;
            frames.pop_back();
            if (parent == none) continue;
            low[parent] = std::min(low[parent], low[v]);
            if (low[v] < order[parent]) continue;
            // parent separates v's subtree: its edges since parent-v form one block.
            const std::size_t tree = g.Reverse(v, parent);
            std::size_t e;
            do {
                e = edges.back();
                edges.pop_back();
                g.block[e] = g.block[g.Reverse(source[e], g.nbr[e])] = blocks;
            } while (e != tree);
            ++blocks;
        }
    }
}

// The search for the rings whose smallest vertex is one start vertex, one block at a time.
template <typename vertex_t>
class RingSearch {
public:
    RingSearch(const Graph& graph, const Budget& limits, std::vector<std::vector<vertex_t>>& out)
        : g(graph), budget(limits), rings(out), onPath(g.Size(), 0), nearStart(g.Size(), 0),
          pathNeighbours(g.Size(), 0), seenFromStart(g.Size(), 0), seenFromW(g.Size(), 0) {}

    Status Run() {
        for (start = 0; start < g.Size(); ++start) {
            for (std::size_t e = g.first[start]; e < g.first[start + 1]; ++e) {
                if (g.nbr[e] < start) continue;
                const Status status = FromEdge(e);
                if (status != Status::Complete) return status;
            }
        }
        return Status::Complete;
    }

private:
    // A neighbour of the path's last vertex, and whether it closes a ring.
    struct Candidate {
        std::size_t v;
        bool closes;
    };
    // The candidates of one path vertex still to take.
    struct Level {
        std::size_t next, end;
    };

    // The rings through start whose second vertex is the other end of edge entry e.
    Status FromEdge(std::size_t e) {
        block = g.block[e];
        const std::size_t second = g.nbr[e];
        SetStart(1);
        path.assign(1, start);
        onPath[start] = 1;
        Status status = Push(second);
        while (status == Status::Complete && path.size() > 1) {
            Level& top = levels.back();
            if (top.next == top.end) {
                Pop();
                continue;
            }
            const Candidate c = candidates[top.next++];
            status = c.closes ? Record(c.v) : Push(c.v);
        }
        while (path.size() > 1) Pop();
        onPath[start] = 0;
        SetStart(0);
        return status;
    }

    // Marks (or unmarks) the neighbours of start in the block.
    void SetStart(char mark) {
        for (std::size_t e = g.first[start]; e < g.first[start + 1]; ++e)
            if (g.block[e] == block) nearStart[g.nbr[e]] = mark;
    }

    // Appends v to the path and lists the ways on from it.
    Status Push(std::size_t v) {
        path.push_back(v);
        onPath[v] = 1;
        for (std::size_t e = g.first[v]; e < g.first[v + 1]; ++e)
            if (g.block[e] == block) ++pathNeighbours[g.nbr[e]];
        const std::size_t begin = candidates.size();
        const Status status = ListCandidates();
        levels.push_back({begin, candidates.size()});
        return status;
    }

    void Pop() {
        const std::size_t v = path.back();
        for (std::size_t e = g.first[v]; e < g.first[v + 1]; ++e)
            if (g.block[e] == block) --pathNeighbours[g.nbr[e]];
        onPath[v] = 0;
        path.pop_back();
        levels.pop_back();
        candidates.resize(levels.empty() ? 0 : levels.back().end);
    }

    // After the path start, v1, ..., vk: in ascending order, the neighbours of vk that close a
    // ring without a chord, and those from which such a ring can still be reached.
    Status ListCandidates() {
        const std::size_t last = path.back(), second = path[1];
        const std::size_t begin = candidates.size();
        for (std::size_t e = g.first[last]; e < g.first[last + 1]; ++e) {
            const std::size_t w = g.nbr[e];
            // Above start, off the path and bonded to no path vertex but the last (and start).
            if (g.block[e] != block || w < start || onPath[w] || pathNeighbours[w] > 1) continue;
            if (nearStart[w] && w < second) continue;  // the other direction gives the same ring
            candidates.push_back({w, nearStart[w] != 0});
        }
        steps += g.first[last + 1] - g.first[last];
        std::size_t kept = begin;
        for (std::size_t i = begin; i < candidates.size(); ++i) {
            const Candidate c = candidates[i];
            if (c.closes || CanClose(c.v)) candidates[kept++] = c;
        }
        candidates.resize(kept);
        return steps > budget.maxSteps ? Status::TooManySteps : Status::Complete;
    }

    // A vertex that may follow the path's next vertex on the way back to start: above start,
    // off the path, bonded neither to start nor to a path vertex after it.
    bool Free(std::size_t v) const { return v > start && !onPath[v] && !nearStart[v] && pathNeighbours[v] == 0; }

    // Whether w, the path's next vertex, can reach a neighbour of start that may close the
    // ring (above the second vertex, bonded to no path vertex after start) over free vertices.
    // Two searches, one from each end, take turns, so that the work stays within the smaller
    // side when one of them is a closed pocket.
    bool CanClose(std::size_t w) {
        ++stamp;
        const std::size_t second = path[1];
        fromStart.clear();
        for (std::size_t e = g.first[start]; e < g.first[start + 1]; ++e) {
            const std::size_t u = g.nbr[e];
            if (g.block[e] == block && u > second && !onPath[u] && pathNeighbours[u] == 0) {
                seenFromStart[u] = stamp;
                fromStart.push_back(u);
            }
        }
        steps += g.first[start + 1] - g.first[start];
        fromW.assign(1, w);
        seenFromW[w] = stamp;
        for (std::size_t a = 0, b = 0; a < fromStart.size() && b < fromW.size(); ++a, ++b) {
            if (Expand(fromStart[a], seenFromStart, seenFromW, fromStart) || Expand(fromW[b], seenFromW, seenFromStart, fromW))
                return true;
        }
        return false;
    }

    // Visits the free neighbours of x in the block for one side of CanClose; true when a
    // neighbour was reached by the other side.
    bool Expand(std::size_t x, std::vector<std::uint64_t>& seen, const std::vector<std::uint64_t>& seenByOther,
                std::vector<std::size_t>& queue) {
        steps += g.first[x + 1] - g.first[x];
        for (std::size_t e = g.first[x]; e < g.first[x + 1]; ++e) {
            const std::size_t y = g.nbr[e];
            if (g.block[e] != block) continue;
            if (seenByOther[y] == stamp) return true;
            if (seen[y] != stamp && Free(y)) {
                seen[y] = stamp;
                queue.push_back(y);
            }
        }
        return false;
    }

    // Lists the path closed by w as a ring.
    Status Record(std::size_t w) {
        ringAtoms += path.size() + 1;
        if (ringAtoms > budget.maxRingAtoms) return Status::TooManyRingAtoms;
        std::vector<vertex_t> ring;
        ring.reserve(path.size() + 1);
        ring.assign(path.begin(), path.end());
        ring.push_back(vertex_t(w));
        rings.push_back(std::move(ring));
        return Status::Complete;
    }

    const Graph& g;
    const Budget budget;
    std::vector<std::vector<vertex_t>>& rings;
    std::size_t start = 0, block = 0;
    std::vector<std::size_t> path;
    std::vector<Level> levels;            // one per path vertex after start
    std::vector<Candidate> candidates;    // the candidates of every level, level after level
    std::vector<char> onPath, nearStart;
    std::vector<std::size_t> pathNeighbours;  // per vertex: path vertices after start bonded to it
    // Vertices reached by the two sides of the last CanClose are marked with its stamp.
    std::vector<std::uint64_t> seenFromStart, seenFromW;
    std::vector<std::size_t> fromStart, fromW;
    std::uint64_t stamp = 0, steps = 0, ringAtoms = 0;
};

}  // namespace detail

// Fills rings with every chordless ring of the graph (an undirected adjacency_list with
// vertices in a vector), once, in normal form and ascending lexicographic order; empty
// without rings. Beyond the budget the search stops, rings is emptied and the status says
// which limit was met.
template <typename vertex_t, typename graph_t>
Status FindCycles(const graph_t& g, std::vector<std::vector<vertex_t>>& rings, const Budget& budget = Budget()) {
    rings.clear();
    detail::Graph compressed = detail::Compress(g);
    detail::LabelBlocks(compressed);
    const Status status = detail::RingSearch<vertex_t>(compressed, budget, rings).Run();
    if (status != Status::Complete) std::vector<std::vector<vertex_t>>().swap(rings);
    return status;
}

}  // namespace udgcd

#endif
