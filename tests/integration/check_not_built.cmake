# Lays out a scratch tree with one class whose members are partly built and a
# README that lists the one without a body, and checks that
# scripts/check-not-built accepts it as it is and refuses, naming what
# differs, a declared-only function planted in it (with and without the seam
# mark), a body built without taking its name off the list, and a list that
# is missing.
#   cmake -DROOT=<source root> -DWORK=<scratch folder> -P check_not_built.cmake

set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${tree})

set(panel_header [=[#pragma once
#include "cellwright/core/linkseam.h"

// A panel: built but for its drawing.
class CPanel
{
public:
    CPanel() = default;
    explicit CPanel(int width) : m_Width{width}, m_Height(width) {}
    int Width() const { return m_Width; }
    int Area() const;
    void Draw(int pass) CW_LINK_SEAM;
    virtual void Think() = 0;

private:
    int m_Width = 0;
    int m_Height = 0;
};

template <typename T>
class CStack
{
public:
    void Push(const T& value);
};

template <typename T>
void CStack<T>::Push(const T&)
{
}

int CountPanels();
]=])
file(WRITE ${tree}/cellwright/ui/panel.h "${panel_header}")
file(WRITE ${tree}/cellwright/ui/panel.cpp [=[#include "cellwright/ui/panel.h"

int CPanel::Area() const { return m_Width * m_Height; }

int CountPanels()
{
    return 1;
}
]=])
# Declarations in tests and in the runtime's interface are not the editor's.
file(WRITE ${tree}/cellwright/ui/tests/panelhelper.h "#pragma once\nint MakeTestPanel();\n")
file(WRITE ${tree}/public/keel/runtime.h "#pragma once\nvoid RuntimeCall();\n")

set(list_begin "<!-- not-built: begin -->")
set(list_end "<!-- not-built: end -->")
set(readme_text "# Scratch\n\n${list_begin}\n- `CPanel`: `Draw`\n${list_end}\n")
file(WRITE ${tree}/README.md "${readme_text}")

include(${CMAKE_CURRENT_LIST_DIR}/checkexpect.cmake)

macro(check_tree)
  run_tree_check(python3 ${ROOT}/scripts/check-not-built --root ${tree})
endmacro()

check_tree()
expect_acceptance("the listed tree")

# A member declared with no body anywhere and no seam mark.
string(REPLACE "    int Area() const;\n" "    int Area() const;\n    void Resize(int width);\n"
       planted_header "${panel_header}")
file(WRITE ${tree}/cellwright/ui/panel.h "${planted_header}")
check_tree()
expect_refusal("declared-only member"
               "cellwright/ui/panel.h:12: CPanel::Resize is declared with no body anywhere and without CW_LINK_SEAM")
expect_refusal("declared-only member, unlisted"
               "README.md: the not-built list leaves out CPanel::Resize, which has no body yet")

# The same member marked as a seam is still missing from the list.
string(REPLACE "void Resize(int width);" "void Resize(int width) CW_LINK_SEAM;" planted_header "${planted_header}")
file(WRITE ${tree}/cellwright/ui/panel.h "${planted_header}")
check_tree()
expect_refusal("marked member, unlisted"
               "README.md: the not-built list leaves out CPanel::Resize, which has no body yet")
file(WRITE ${tree}/README.md "# Scratch\n\n${list_begin}\n- `CPanel`: `Draw`, `Resize`\n${list_end}\n")
check_tree()
expect_acceptance("marked member, listed")
file(WRITE ${tree}/cellwright/ui/panel.h "${panel_header}")
file(WRITE ${tree}/README.md "${readme_text}")

# A free function declared with no body.
file(APPEND ${tree}/cellwright/ui/panel.h "void ResetPanels();\n")
check_tree()
expect_refusal("declared-only free function" "ResetPanels is declared with no body anywhere")
file(WRITE ${tree}/cellwright/ui/panel.h "${panel_header}")

# Drawing gets its body while the list still names it.
file(APPEND ${tree}/cellwright/ui/panel.cpp "\nvoid CPanel::Draw(int) {}\n")
check_tree()
expect_refusal("built, still listed"
               "README.md:4: the not-built list names CPanel::Draw, which the code does not declare without a body")

file(WRITE ${tree}/README.md "# Scratch\n")
check_tree()
expect_refusal("no list" "README.md: no not-built list")
