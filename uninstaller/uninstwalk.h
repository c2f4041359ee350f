// UNINST (walk): the order in which the uninstaller's passes go through a
// folder tree. Platform-free, so that it runs natively under the sanitizers;
// the folders' listings come from the platform (uninst_win.cpp).
//
//   UninstWalk<Listing> walk(L"\\\\?\\C:\\TIV\\", L"", Listing(hRoot));
//   while (int step = walk.Next()) {
//       if (step == UNINST_LEFT) ...          // walk.Path(): a folder entered before, now done
//       else if (wanted) walk.Enter(Listing(hSub));   // into the entry just found, a folder
//   }
//
// Depth first: a folder's entries in the order its listing gives them; a
// folder that is entered is walked before the next entry of its parent and
// left again, by a step of its own, once its entries are done. Folders not
// entered, and the root, are never left. Without recursion: Windows' long
// paths let a tree go some thousands of folders deep, more than a recursive
// pass's stack holds (it needs about 900 bytes a level), so the levels sit
// in a vector and one path string serves them all.
//
// Listing: one folder's listing, kept open while the walk is below that
// folder (on Windows it also holds the folder, so that the folder cannot be
// swapped for a link meanwhile). Movable;
// bool Next(const std::wstring& folder, std::wstring& name) gives the
// folder's entries one by one ("." and ".." are skipped here), false at the
// end; folder is the folder's path with its final "\".
#pragma once

#include <string>
#include <utility>
#include <vector>

enum UninstStep {
    UNINST_END = 0,   // the root's entries are done
    UNINST_ENTRY,     // the next entry: Path(), Rel(), Listing() for its details
    UNINST_LEFT,      // a folder entered before is done (its listing closed): Path(), Rel()
};

template <class Listing>
class UninstWalk {
public:
    // The root's path and its place below the installation, each with its
    // final "\" (the place is empty for the installation itself).
    UninstWalk(std::wstring path, std::wstring rel, Listing root) : m_path(std::move(path)), m_rel(std::move(rel))
    {
        m_levels.push_back(Level{ std::move(root), m_path.size(), m_rel.size() });
    }

    int Next()
    {
        std::wstring name;
        while (!m_levels.empty()) {
            Level& top = m_levels.back();
            m_path.resize(top.nPath);
            m_rel.resize(top.nRel);
            if (!top.listing.Next(m_path, name)) {
                m_levels.pop_back();
                if (m_levels.empty()) break;
                m_path.pop_back();   // the folder left, without its final "\"
                m_rel.pop_back();
                return UNINST_LEFT;
            }
            if (name == L"." || name == L"..") continue;
            m_path += name;
            m_rel += name;
            return UNINST_ENTRY;
        }
        return UNINST_END;
    }
    // Into the entry Next just gave, a folder, with its listing.
    void Enter(Listing sub)
    {
        m_path += L'\\';
        m_rel += L'\\';
        m_levels.push_back(Level{ std::move(sub), m_path.size(), m_rel.size() });
    }

    const std::wstring& Path() const { return m_path; }   // as the walk reached it
    const std::wstring& Rel() const { return m_rel; }     // below the installation
    // The listing of the folder the entry just given lies in.
    Listing& Current() { return m_levels.back().listing; }
    size_t Depth() const { return m_levels.size(); }

private:
    struct Level {
        Listing listing;
        size_t nPath;   // the folder's path and place, with their final "\"
        size_t nRel;
    };
    std::wstring m_path;
    std::wstring m_rel;
    std::vector<Level> m_levels;
};
