// Places its children in rows of `columns` cells: a column is as wide as its widest child and a
// row as tall as its tallest; columns (rows) holding an expanding child share the space left.
// In a right-to-left layout the first column is on the right.
#pragma once

#include "engine/ui/container.h"

namespace engine {

class GridContainer final : public Container {
public:
    const char *class_name() const override { return "GridContainer"; }
    void set_columns(int columns);
    int columns() const { return _columns; }

protected:
    void _sort_children() override;
    Vector2 _minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"GridContainer"}; }

private:
    int _columns = 1;
};

}  // namespace engine
