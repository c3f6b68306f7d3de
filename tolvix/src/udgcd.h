// Ring finder: the chordless rings of an undirected Boost graph, each once, as vertex lists
// in normal form (smallest vertex first, then the smaller of its two ring neighbours),
// in ascending lexicographic order.
//
// A depth-first search picks start vertices from the back edges; from each start vertex
// every simple path is extended until it closes on itself; rings walked in both directions
// are kept, normalised, sorted and de-duplicated, and rings with a chord are dropped.
#ifndef UDGCD_H
#define UDGCD_H

#include <algorithm>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/undirected_dfs.hpp>
#include <boost/property_map/property_map.hpp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace udgcd {

// Invariants that no graph can break; a broken one stops the process.
inline void Check(bool ok, const char* condition) {
    if (!ok) {
        std::fprintf(stderr, "src/udgcd: Assertion `%s' failed.\n", condition);
        std::abort();
    }
}

// Depth-first-search visitor for the back-edge event only: the source of a back edge that
// touches no start vertex yet becomes one, so that every ring holds a start vertex.
template <typename vertex_t>
struct CycleDetector {
    typedef boost::on_back_edge event_filter;

    // Shared by every copy of the visitor; emptied by every FindCycles, so two ring
    // searches must not run at the same time.
    static inline std::vector<vertex_t> v_source_vertex;

    template <typename edge_t, typename graph_t>
    void operator()(edge_t e, const graph_t& g) {
        const vertex_t s = boost::source(e, g);
        const vertex_t t = boost::target(e, g);
        const auto listed = [](vertex_t v) {
            return std::find(v_source_vertex.begin(), v_source_vertex.end(), v) != v_source_vertex.end();
        };
        if (!listed(s) && !listed(t)) v_source_vertex.push_back(s);
    }
};

// Extends the last path of vv_paths (which ends at v) by each neighbour of v in stored
// order. A neighbour already on the path closes a walk, which is recorded in v_cycles, and
// ends the call. vv_paths holds the chain of paths of the calls under way.
template <typename vertex_t, typename graph_t>
void explore(vertex_t v, const graph_t& g, std::vector<std::vector<vertex_t>>& vv_paths,
             std::vector<std::vector<vertex_t>>& v_cycles) {
    Check(vv_paths.size() > 0, "vv_paths.size()>0");
    const std::vector<vertex_t> path = vv_paths.back();
    typename boost::graph_traits<graph_t>::out_edge_iterator e, end;
    for (boost::tie(e, end) = boost::out_edges(v, g); e != end; ++e) {
        const vertex_t w = boost::target(*e, g);
        if (path.size() >= 2 && w == path[path.size() - 2]) continue;  // no walking back
        std::vector<vertex_t> longer = path;
        longer.push_back(w);
        if (std::find(path.begin(), path.end(), w) != path.end()) {
            v_cycles.push_back(longer);
            return;
        }
        vv_paths.push_back(longer);
        explore(w, g, vv_paths, v_cycles);
        vv_paths.pop_back();
    }
}

// Keeps the walks that were also recorded reversed, each pair once, in the direction
// recorded first: tailed walks and rings walked one way only drop out.
template <typename vertex_t>
std::vector<std::vector<vertex_t>> RemoveOppositePairs(const std::vector<std::vector<vertex_t>>& v_cycles) {
    Check(v_cycles.size(), "v_cycles.size()");
    std::vector<std::vector<vertex_t>> paired;
    std::vector<bool> open(v_cycles.size(), true);
    for (std::size_t i = 0; i + 1 < v_cycles.size(); ++i) {
        if (!open[i]) continue;
        const std::vector<vertex_t> reversed(v_cycles[i].rbegin(), v_cycles[i].rend());
        for (std::size_t j = i + 1; j < v_cycles.size(); ++j) {
            if (open[j] && v_cycles[j] == reversed) {
                paired.push_back(v_cycles[i]);
                open[j] = false;
            }
        }
    }
    return paired;
}

// Rotates the list so that its (first) smallest element stands first.
template <typename vertex_t>
void PutSmallestElemFirst(std::vector<vertex_t>& list) {
    std::rotate(list.begin(), std::min_element(list.begin(), list.end()), list.end());
}

// The normal form of a closed walk [s, ..., s]: without the repeated vertex, smallest
// vertex first, then the smaller of its two ring neighbours.
template <typename vertex_t>
std::vector<vertex_t> GetSortedTrimmed(const std::vector<vertex_t>& v_in) {
    Check(v_in.front() == v_in.back(), "v_in.front() == v_in.back()");
    Check(v_in.size() > 2, "v_in.size() > 2");
    std::vector<vertex_t> ring(v_in.begin(), v_in.end() - 1);
    PutSmallestElemFirst(ring);
    if (ring.back() < ring[1]) {
        std::reverse(ring.begin(), ring.end());
        PutSmallestElemFirst(ring);
    }
    return ring;
}

// Every closed walk in normal form, sorted, each once.
template <typename vertex_t>
std::vector<std::vector<vertex_t>> RemoveIdentical(const std::vector<std::vector<vertex_t>>& v_cycles) {
    Check(v_cycles.size(), "v_cycles.size()");
    std::vector<std::vector<vertex_t>> rings;
    for (const std::vector<vertex_t>& walk : v_cycles) rings.push_back(GetSortedTrimmed(walk));
    std::sort(rings.begin(), rings.end());
    rings.erase(std::unique(rings.begin(), rings.end()), rings.end());
    return rings;
}

// True when a bond joins two atoms of the ring that are not ring neighbours.
template <typename vertex_t, typename graph_t>
bool HasChord(const std::vector<vertex_t>& ring, const graph_t& g) {
    const std::size_t n = ring.size();
    for (std::size_t a = 0; a + 2 < n; ++a) {
        // (0, n - 1) is the ring's own closing bond.
        const std::size_t last = a == 0 ? n - 2 : n - 1;
        for (std::size_t b = a + 2; b <= last; ++b)
            if (boost::edge(ring[a], ring[b], g).second) return true;
    }
    return false;
}

// The rings without a chord, in their order.
template <typename vertex_t, typename graph_t>
std::vector<std::vector<vertex_t>> RemoveNonChordless(const std::vector<std::vector<vertex_t>>& rings,
                                                      const graph_t& g) {
    std::vector<std::vector<vertex_t>> chordless;
    for (const std::vector<vertex_t>& ring : rings)
        if (!HasChord(ring, g)) chordless.push_back(ring);
    return chordless;
}

// Every chordless ring of the graph (an undirected adjacency_list with vertices in a
// vector), once, in normal form and ascending lexicographic order; empty without rings.
template <typename vertex_t, typename graph_t>
std::vector<std::vector<vertex_t>> FindCycles(const graph_t& g) {
    typedef typename boost::graph_traits<graph_t>::edge_descriptor edge_t;
    std::vector<vertex_t>& starts = CycleDetector<vertex_t>::v_source_vertex;
    starts.clear();

    std::vector<boost::default_color_type> vertexColor(boost::num_vertices(g));
    std::map<edge_t, boost::default_color_type> edgeColor;
    boost::undirected_dfs(g, boost::make_dfs_visitor(CycleDetector<vertex_t>()),
                          boost::make_iterator_property_map(vertexColor.begin(), boost::get(boost::vertex_index, g)),
                          boost::make_assoc_property_map(edgeColor));
    if (starts.empty()) return {};

    std::vector<std::vector<vertex_t>> v_cycles;
    for (const vertex_t s : starts) {
        std::vector<std::vector<vertex_t>> vv_paths(1, std::vector<vertex_t>(1, s));
        explore(s, g, vv_paths, v_cycles);
    }
    return RemoveNonChordless(RemoveIdentical(RemoveOppositePairs(v_cycles)), g);
}

}  // namespace udgcd

#endif
