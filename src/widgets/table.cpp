// Tables: a "TableWidget" window holding a grid of edit cells with optional
// header row and column, grid lines, frame, column widths and scrolling;
// the cell setters and getters by text, integer and float, by cell, row,
// column or the whole table.
#include <cmath>
#include <cstdlib>

#include "tordll.h"
#include "frame/device_state.h"
#include "frame/portable_math.h"
#include "frame/text.h"
#include "widgets/kinds.h"
#include "widgets/widgets.h"

namespace tor::widgets {

// Decimals that show a value without trailing zeros: the digits of its
// mantissa that matter, shifted by its decimal exponent; -1 (the integer
// form) when none remain.
int automatic_decimals(float value) {
  // Scales the mantissa by ten until it is nearly whole and counts the steps. For 2.3 one step
  // reaches 23, giving 1 decimal. For 0.025 the exponent is -1 and the mantissa 0.25, two steps
  // reach 25, and 2 - (-1) = 3. For 1500 the result 1 - 3 is below 1 and becomes -1.
  const double a = std::fabs(static_cast<double>(value));
  int e = 0;
  // Zero has no logarithm, so its exponent stays 0; its mantissa is whole at once and the result
  // is -1.
  if (a > 0.0) e = decimal_exponent(a);  // trunc(log10 a)
  double m = a * power_of_ten(-e);
  // The tolerance grows tenfold with each step because the representation error is multiplied by
  // ten as well. Five entries mean at most five steps.
  static const double kTolerance[5] = {1e-5, 1e-4, 1e-3, 1e-2, 0.1};
  int k = 0;
  double scaled = m;
  for (int i = 0; i < 5; ++i) {
    // Compared with the nearest whole number, so that the float's own
    // representation error (2.3 is 2.2999999...) does not count as digits.
    if (std::fabs(scaled - std::floor(scaled + 0.5)) < kTolerance[i]) break;
    ++k;
    scaled *= 10.0;
  }
  int decimals = k - e;
  return decimals < 1 ? -1 : decimals;
}

namespace {

// In header, bit 1 stands for a header row and bit 2 for a header column. The grid sizes below
// include them, while rows and columns count data cells alone.
bool has_header_row(const Table* t) { return (t->header & 1) != 0; }
bool has_header_column(const Table* t) { return (t->header & 2) != 0; }
int grid_rows(const Table* t) { return t->rows + (has_header_row(t) ? 1 : 0); }
int grid_columns(const Table* t) { return t->columns + (has_header_column(t) ? 1 : 0); }

// Row and column 0 mean the header and data cells start at 1. Without a header row, row 0 becomes
// -1 and gives null. With both headers and three data columns the grid is four wide, so row 2,
// column 1 is entry 2 * 4 + 1 = 9.
TableCell* cell_at(const Table* t, int row, int column) {
  const int r = has_header_row(t) ? row : row - 1;
  const int c = has_header_column(t) ? column : column - 1;
  if (r < 0 || c < 0 || r >= grid_rows(t) || c >= grid_columns(t)) return nullptr;
  return t->cells[r * grid_columns(t) + c];
}

// Columns past the end of the given widths fall back to the equal share.
int column_pixels(const Table* t, int c) {
  return c < t->given_count && t->given_widths ? t->given_widths[c] : t->column_width;
}

// Scroll positions are percentages of the hidden part. The client sizes are stored one too large,
// which the + 1 cancels: a total of 500 and a stored client height of 301 hide 200 pixels, so
// position 50 gives an offset of 100. A grid smaller than its window would give a negative offset,
// so it is held at 0.
void scroll_offsets(const Table* t, int* h, int* v) {
  *v = t->vpos * (t->total_height - t->client_height + 1) / 100;
  *h = t->hpos * (t->total_width - t->client_width + 1) / 100;
  if (*v < 0) *v = 0;
  if (*h < 0) *h = 0;
}

// Alignment 1 is centred and 2 is right; 0 needs no flag, as left is the default of an edit
// control.
host::DWORD cell_style(const TableCell* c) {
  host::DWORD st = host::WS_CHILD | host::WS_VISIBLE | host::ES_AUTOHSCROLL;
  if (!c->editable) st |= host::ES_READONLY;
  if (c->align == 1) st |= host::ES_CENTER;
  if (c->align == 2) st |= host::ES_RIGHT;
  return st;
}

host::HWND make_cell_window(State* s, int index, TableCell* c, int x, int y) {
  // The control identifier is the index of the table, shared by its cells, so it does not tell
  // which cell a message comes from.
  host::HWND w = host::CreateWindowExW(0, u"edit", c->text, cell_style(c), x, y, c->width, c->height,
                                       s->windows[index], reinterpret_cast<host::HMENU>(static_cast<intptr_t>(index)),
                                       static_cast<host::HINSTANCE>(tor::g_module), nullptr);
  // Stored even when null, since the other functions take a null window to mean that the cell
  // exists as data alone.
  c->window = w;
  if (!w) return nullptr;
  apply_font(s, w);
  install_cell_keyboard(c);
  return w;
}

// Copes with a table whose construction stopped halfway: the cell array or single entries may be
// null. It frees data and brushes but destroys no windows.
void release_table(Table* t) {
  if (!t) return;
  if (t->cells) {
    for (int k = 0; k < t->cell_count; ++k) {
      TableCell* c = t->cells[k];
      if (!c) continue;
      if (c->brush) host::DeleteObject(c->brush);
      std::free(c->text);
      std::free(c);
    }
  }
  std::free(t->cells);
  std::free(t->given_widths);
  std::free(t);
}

Table* table_of(const State* s, int index) { return slot_ptr<Table>(s->widgets[index].data1); }

// Cells keep their unscrolled positions, so the offsets are subtracted afresh here and errors
// cannot add up. The moves do not repaint; a single invalidation of the table follows.
void layout_table(State* s, int index) {
  if (index < 0 || index >= s->count || s->widgets[index].kind != kTable) return;
  Table* t = table_of(s, index);
  if (!t) return;
  int h = 0, v = 0;
  scroll_offsets(t, &h, &v);
  for (int k = 0; k < t->cell_count; ++k) {
    TableCell* c = t->cells[k];
    if (c && c->window) host::MoveWindow(c->window, c->x - h, c->y - v, c->width, c->height, host::FALSE);
  }
  host::InvalidateRect(s->windows[index], nullptr, host::TRUE);
}

// Draws the lines into the one-pixel strips that create_table leaves free beside and below the
// cells. Grid style 1 gives both directions, 2 horizontal lines and 3 vertical lines.
void paint_table_grid(State* s, int index) {
  if (index < 0 || index >= s->count || s->widgets[index].kind != kTable) return;
  if (s->widgets[index].status == kInvisible) return;
  Table* t = table_of(s, index);
  if (!t || (t->grid == 0 && !t->frame)) return;
  host::HWND w = s->windows[index];
  host::HDC dc = host::GetDC(w);
  if (!dc) return;
  host::HPEN pen = host::CreatePen(host::PS_SOLID, 1, host::RGB(0, 0, 0));
  host::HGDIOBJ old = host::SelectObject(dc, pen);
  int h = 0, v = 0;
  scroll_offsets(t, &h, &v);
  const int R = grid_rows(t), C = grid_columns(t);
  if (t->grid == 1 || t->grid == 2) {
    for (int r = 0; r < R; ++r) {
      // The line after the last row is part of the outline, so it is left out without a frame.
      if (r == R - 1 && !t->frame) break;
      // With rows of 20 pixels the first line is at y = 19, just below a cell that covers 0 to 18.
      const int y = (r + 1) * t->row_height - 1 - v;
      host::MoveToEx(dc, -h, y, nullptr);
      host::LineTo(dc, t->total_width - h, y);
    }
  }
  if (t->grid == 1 || t->grid == 3) {
    int right = 0;
    for (int c = 0; c < C; ++c) {
      // A running sum, because columns may differ in width.
      right += column_pixels(t, c);
      if (c == C - 1 && !t->frame) break;
      const int x = right - 1 - h;
      host::MoveToEx(dc, x, -v, nullptr);
      host::LineTo(dc, x, t->total_height - v);
    }
  }
  host::SelectObject(dc, old);
  host::DeleteObject(pen);
  host::ReleaseDC(w, dc);
}

// Creates the record, the table window and one edit control per grid cell, and returns the id of
// the table. Sizes are settled in order: visible rows, column widths, scroll bars, then the client
// area that scrolling depends on.
int create_table(int parent, int rows, int columns, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgtbl");
  if (!s) return 1;
  const int p = index_of_id(parent);
  if (!parent_check(s, p) || !make_room(s, 1)) return 1;
  if (rows < 1 || columns < 1) {
    report("Bad parameter");
    return 1;
  }
  Table* t = static_cast<Table*>(std::calloc(1, sizeof(Table)));
  if (!t) {
    report("Not enough memory");
    return 1;
  }
  install_kind_hooks();
  // Bit 1 of scroll is the horizontal bar and bit 2 the vertical one, so 3 means both.
  int scroll = s->typ[kTypTableScroll] == 1 ? 3 : 0;
  t->rows = rows;
  t->columns = columns;
  t->grid = static_cast<uint8_t>(s->opt[kOptGridStyle] & 3);
  t->header = static_cast<uint8_t>(s->opt[kOptHeaderMode] & 3);
  t->frame = s->opt[kOptFrame] == 1 ? 1 : 0;
  t->given_count = s->column_widths ? s->column_width_count : 0;
  const int R = grid_rows(t), C = grid_columns(t);
  // Computed in 64 bits, as the product of two ints could overflow before it is compared with the
  // limit.
  const long long cells = static_cast<long long>(R) * C;
  // The condition also allocates: the width array if widths were given, then the cell array. The
  // limit is tested first, so an oversized table allocates neither. No record exists yet, so the
  // table is released here directly.
  if (cells > 1000000 || (t->given_count > 0 && !(t->given_widths = static_cast<int32_t*>(
                                                      std::calloc(static_cast<size_t>(t->given_count), sizeof(int32_t))))) ||
      !(t->cells = static_cast<TableCell**>(std::calloc(static_cast<size_t>(cells), sizeof(TableCell*))))) {
    release_table(t);
    report("Not enough memory");
    return 1;
  }
  t->cell_count = static_cast<int32_t>(cells);

  // Row height of four thirds of a line: 16 gives 21.
  const int h0 = s->line_height * 4 / 3;
  int visible = R;
  // Longer tables show the configured number of rows and get at least a vertical bar; scroll mode
  // 2 turns this limit off and shows the full height.
  if (R > s->opt[kOptTableRows] && s->typ[kTypTableScroll] != 2) {
    visible = s->opt[kOptTableRows];
    if (scroll == 0) scroll = 2;
  }
  const int index = add_leaf(s, kTable, p);
  Placement pl = place(s, p, visible * h0);
  t->x = pl.x;
  t->y = pl.y;
  t->row_height = h0;
  t->total_height = R * h0;
  const int inner = pl.width - 2;
  const int d = inner / C;
  t->column_width = d;
  int percent = 0;
  int total = 0;
  // Stays true just when every grid column has a percentage; a column without a given width, or
  // with a positive or zero one, ends it.
  bool all_percent = t->given_count >= C;
  for (int c = 0; c < C; ++c) {
    int width = d;
    if (c < t->given_count) {
      const float f = s->column_widths[c];
      // Positive widths count average characters: 10 at 7 pixels gives 70. Negative ones are
      // percentages of the inner width: -25 of 400 gives 100. Values close to zero keep the equal
      // share.
      if (f > 0.001f) {
        width = static_cast<int>(static_cast<float>(s->char_width) * f + 0.5f);
        all_percent = false;
      } else if (f < -0.001f) {
        width = static_cast<int>(-f * static_cast<float>(inner) / 100.0f + 0.5f);
        percent += static_cast<int>(-f + 0.5f);
      } else {
        all_percent = false;
      }
      t->given_widths[c] = width;
    }
    total += width;
  }
  t->total_width = total;
  // Columns wider than the table scroll, unless they are percentages that
  // share out the whole width.
  if (inner < total && !(all_percent && percent == 100)) scroll = 3;
  // The vertical bar itself takes width. Columns totalling 290 fit into 300 pixels, but not beside
  // a bar of 17, so the horizontal bar is added too.
  if (scroll == 2 && inner - host::GetSystemMetrics(host::SM_CXVSCROLL) < total) scroll = 3;
  t->scroll = static_cast<uint8_t>(scroll);

  host::DWORD style = host::WS_CHILD | host::WS_VISIBLE;
  if (scroll & 1) style |= host::WS_HSCROLL;
  if (scroll & 2) style |= host::WS_VSCROLL;
  if (t->frame) style |= host::WS_BORDER;
  Placement wp{pl.x, pl.y, inner, pl.height};
  // From here the record owns the table, and release_owned frees it even if the windows below
  // fail.
  s->widgets[index].data1 = ptr_slot(t);
  host::HWND w = create_child(s, index, u"TableWidget", nullptr, style, wp);
  s->widgets[index].width = inner;
  s->widgets[index].height = pl.height;
  // The range of 100 matches the percentages that scroll_offsets expects.
  if (scroll & 1) host::SetScrollRange(w, host::SB_HORZ, 0, 100, host::TRUE);
  if (scroll & 2) host::SetScrollRange(w, host::SB_VERT, 0, 100, host::TRUE);
  host::RECT client{};
  if (w) host::GetClientRect(w, &client);
  // One more than the real size, which scroll_offsets takes into account.
  t->client_width = client.right - client.left + 1;
  t->client_height = client.bottom - client.top + 1;

  const uint8_t editable = s->opt[kOptCellsEditable] == 1 ? 1 : 0;
  const int jus = s->jus[2];
  const uint8_t align = static_cast<uint8_t>(jus == 0 ? 0 : jus == 1 ? 1 : 2);
  const uint8_t mask = static_cast<uint8_t>(s->opt[kOptVerifyMask]);
  bool failed = w == nullptr;
  int y = 0;
  for (int r = 0; r < R && !failed; ++r) {
    int x = 0;
    for (int c = 0; c < C && !failed; ++c) {
      TableCell* cell = static_cast<TableCell*>(std::calloc(1, sizeof(TableCell)));
      char16_t* text = static_cast<char16_t*>(std::calloc(kCellCapacity + 1, sizeof(char16_t)));
      if (!cell || !text) {
        std::free(cell);
        std::free(text);
        failed = true;
        break;
      }
      // Stored before the window is made, so that a failure in the next steps still leaves the
      // cell reachable for release_table.
      t->cells[r * C + c] = cell;
      const int cw = column_pixels(t, c);
      cell->x = x;
      cell->y = y;
      // Gives up one pixel where paint_table_grid draws a line, which would otherwise be hidden
      // under the cell.
      cell->height = h0 - ((t->grid == 1 || t->grid == 2 || (r == R - 1 && t->frame)) ? 1 : 0);
      cell->width = cw - ((t->grid == 1 || t->grid == 3 || (c == C - 1 && t->frame)) ? 1 : 0);
      // The reverse of cell_at: grid position 0 is number 0 with a header row and number 1 without
      // one.
      cell->row = has_header_row(t) ? r : r + 1;
      cell->column = has_header_column(t) ? c : c + 1;
      cell->text = text;
      // Header cells are read-only and take any text, whatever the options say.
      const bool header = cell->row == 0 || cell->column == 0;
      cell->editable = header ? 0 : editable;
      cell->align = align;
      cell->mask = header ? 0 : mask;
      if (!make_cell_window(s, index, cell, x, y)) failed = true;
      x += cw;
    }
    y += h0;
  }
  // After a failure the cell windows go but the data stays. The table still gets an id and the
  // result 0, and setters and getters then work on the text buffers.
  if (failed) {
    for (int k = 0; k < t->cell_count; ++k)
      if (t->cells[k] && t->cells[k]->window) {
        host::DestroyWindow(t->cells[k]->window);
        t->cells[k]->window = nullptr;
      }
    report("Too many table cells");
  }
  *id = index + 1;
  return 0;
}

// ---------------------------------------------------------------- setters

// Checks shared by the setters; null after a report (status 1) or for an
// inactive table (status 0).
Table* setter_table(const char* routine, int id, int row, int column, int* status, int* index) {
  *status = 1;
  State* s = fetch(routine);
  if (!s || !active_check(s)) return nullptr;
  const int i = index_of_id(id);
  if (i < 0 || i >= s->count || s->widgets[i].kind != kTable || !table_of(s, i)) {
    report("Not allowed ID");
    return nullptr;
  }
  Table* t = table_of(s, i);
  // -1 selects all rows or columns and 0 the header. A header number passes even if the table has
  // none; for_selected then finds no cell.
  if (row < -1 || row > t->rows || column < -1 || column > t->columns) {
    report("Parameter out of range");
    return nullptr;
  }
  *status = 0;
  // The status is already 0 here, so setting an inactive table counts as success and changes
  // nothing.
  if (s->widgets[i].status == kInactive) return nullptr;
  *index = i;
  return t;
}

template <class F>
void for_selected(const Table* t, int row, int column, bool headers, F f) {
  for (int r = 0; r <= t->rows; ++r) {
    // -1 lets each row through, the header row included if the table has one and the caller asked
    // for headers.
    if (row != -1 && r != row) continue;
    if (r == 0 && (!headers || !has_header_row(t))) continue;
    for (int c = 0; c <= t->columns; ++c) {
      if (column != -1 && c != column) continue;
      if (c == 0 && (!headers || !has_header_column(t))) continue;
      TableCell* cell = cell_at(t, r, c);
      if (cell) f(cell);
    }
  }
}

void redraw(TableCell* c) {
  if (!c->window) return;
  host::InvalidateRect(c->window, nullptr, host::TRUE);
  host::UpdateWindow(c->window);
}

// Puts the text into a cell unless its mask refuses it; false if refused.
bool put_text(State* s, TableCell* c, const char16_t* text) {
  if (!mask_accepts(c->mask, text)) return false;
  // The buffer is updated first and the window takes its text from it, so a cell without a window
  // keeps its value too.
  wide_copy(c->text, text, kCellCapacity);
  if (c->window) {
    // An edit control notifies its parent when its text is set. The flag marks that change as made
    // by the toolkit and must be cleared straight after the call.
    s->internal_edit = 1;
    host::SetWindowTextW(c->window, c->text);
    s->internal_edit = 0;
  }
  return true;
}

// Decimals of -2 ask for the automatic count, so 2.5 comes out with one decimal.
void format_value(float v, int decimals, char16_t* out) {
  char number[kCellCapacity + 1];
  const int n = decimals == -2 ? automatic_decimals(v) : decimals;
  format_float(v, n, number, sizeof number, 0);
  int k = 0;
  for (; number[k]; ++k) out[k] = static_cast<char16_t>(static_cast<unsigned char>(number[k]));
  out[k] = 0;
}

// Option 1 sets the text, 2 the read-only state, 3 the alignment and 4 the verify mask of the
// selected cells.
int set_string(int id, const char* text, int row, int column, int option, int value) {
  int status = 1, index = -1;
  Table* t = setter_table("swgtbs", id, row, column, &status, &index);
  if (!t) return status;
  State* s = existing();
  // Collected over the whole selection, so that many refusals lead to one message after the loop.
  bool rejected = false, refused = false;
  if (option == 1) {
    char16_t* wide = to_wide(text, s->widgets[index].encoding);
    if (!wide) return 1;
    for_selected(t, row, column, true, [&](TableCell* c) {
      if (!put_text(s, c, wide)) rejected = true;
      redraw(c);
    });
    std::free(wide);
  } else if (option == 2) {
    // Headers are excluded, which keeps them read-only whatever is selected.
    for_selected(t, row, column, false, [&](TableCell* c) {
      if (value == 1 || value == 2) {
        c->editable = value == 2 ? 1 : 0;
        if (c->window) host::SendMessageW(c->window, host::EM_SETREADONLY, c->editable ? host::FALSE : host::TRUE, 0);
      }
      redraw(c);
    });
  } else if (option == 3) {
    if (value >= 1 && value <= 3) {
      const uint8_t align = static_cast<uint8_t>(value - 1);
      int h = 0, v = 0;
      scroll_offsets(t, &h, &v);
      for_selected(t, row, column, true, [&](TableCell* c) {
        // The alignment is fixed in the window style, so the control is destroyed and built again.
        // Cells already aligned that way are spared.
        if (c->align != align && c->window) {
          // Saves what was typed, which may exist in the window alone, before that window is
          // destroyed; the new one starts from this buffer.
          host::GetWindowTextW(c->window, c->text, kCellCapacity + 1);
          host::DestroyWindow(c->window);
          c->window = nullptr;
          c->align = align;
          // The cell position is unscrolled, so the new window needs the current offsets to appear
          // where the old one was.
          make_cell_window(s, index, c, c->x - h, c->y - v);
        }
        redraw(c);
      });
    }
  } else if (option == 4) {
    for_selected(t, row, column, true, [&](TableCell* c) {
      // A new mask is taken only if the stored text satisfies it; otherwise the cell keeps its old
      // mask.
      if (mask_accepts(value, c->text))
        c->mask = static_cast<uint8_t>(value);
      else
        refused = true;
      redraw(c);
    });
  }
  if (rejected) report("String does not match verify mask");
  if (refused) report("Verify mask does not match current cell value");
  return 0;
}

int set_float(int id, const float* value, int decimals, int row, int column, int option) {
  int status = 1, index = -1;
  Table* t = setter_table("swgtbf", id, row, column, &status, &index);
  if (!t) return status;
  State* s = existing();
  if (option == 1) {
    if (decimals < -2) {
      report("Bad number of digits");
      return 1;
    }
    char16_t text[kCellCapacity + 1];
    // Formatted once, as the selected cells receive the same text.
    format_value(value ? *value : 0.0f, decimals, text);
    bool rejected = false;
    for_selected(t, row, column, true, [&](TableCell* c) {
      if (!put_text(s, c, text)) rejected = true;
      redraw(c);
    });
    if (rejected) report("Value does not match verify mask");
  } else {
    for_selected(t, row, column, true, [&](TableCell* c) { redraw(c); });
  }
  return 0;
}

// Option 1 writes the value as text, 2 sets the background colour, 3 the text colour, and 4
// returns the cell to the default colours.
int set_int(int id, int value, int row, int column, int option) {
  int status = 1, index = -1;
  Table* t = setter_table("swgtbi", id, row, column, &status, &index);
  if (!t) return status;
  State* s = existing();
  if (option == 1) {
    // The longest int, -2147483648, takes 11 characters and the terminator.
    char number[16];
    format_int(value, number, sizeof number, 0, 0);
    char16_t text[16];
    int k = 0;
    for (; number[k]; ++k) text[k] = static_cast<char16_t>(number[k]);
    text[k] = 0;
    bool rejected = false;
    for_selected(t, row, column, true, [&](TableCell* c) {
      if (!put_text(s, c, text)) rejected = true;
      redraw(c);
    });
    if (rejected) report("Value does not match verify mask");
    return 0;
  }
  // Red is in the lowest byte: 255 is pure red and 65280 pure green.
  const host::COLORREF colour = host::RGB(value & 255, (value >> 8) & 255, (value >> 16) & 255);
  for_selected(t, row, column, true, [&](TableCell* c) {
    if (option == 2) {
      // Each cell needs a brush of its own, because release_table deletes them cell by cell. It is
      // made before the old one is deleted, so a failure leaves the previous colour.
      host::HBRUSH brush = host::CreateSolidBrush(colour);
      if (brush) {
        if (c->brush) host::DeleteObject(c->brush);
        c->brush = brush;
        c->background = colour;
        c->colours |= kOwnBackground;
      }
    } else if (option == 3) {
      c->text_colour = colour;
      c->colours |= kOwnText;
    } else if (option == 4) {
      if (c->brush) host::DeleteObject(c->brush);
      c->brush = nullptr;
      c->colours = 0;
    }
    if (c->window) host::InvalidateRect(c->window, nullptr, host::TRUE);
  });
  return 0;
}

// The cells of a row (mode 1), a column (2) or the whole table by rows (3)
// or columns (4), in that order; false for another mode.
template <class F>
bool for_mode(const Table* t, int index, int mode, int n, F f) {
  int k = 0;
  auto take = [&](int r, int c) {
    // Stops at the caller's element count. array_checks lets a wrong count through after its
    // message, so this is what keeps the callers' functions inside their arrays.
    if (k >= n) return;
    TableCell* cell = cell_at(t, r, c);
    if (cell) f(cell, k);
    ++k;
  };
  switch (mode) {
    case 1:
      for (int c = 1; c <= t->columns; ++c) take(index, c);
      return true;
    case 2:
      for (int r = 1; r <= t->rows; ++r) take(r, index);
      return true;
    // Row by row in mode 3, column by column in mode 4. With two rows and three columns element 3
    // is row 2, column 1 in mode 3 and row 2, column 2 in mode 4.
    case 3:
      for (int r = 1; r <= t->rows; ++r)
        for (int c = 1; c <= t->columns; ++c) take(r, c);
      return true;
    case 4:
      for (int c = 1; c <= t->columns; ++c)
        for (int r = 1; r <= t->rows; ++r) take(r, c);
      return true;
    default:
      return false;
  }
}

// The element count and index checks shared by swgtbl and gwgtbl. A row
// index is checked against the rows and a column index against the columns.
bool array_checks(const Table* t, int n, int index, int mode) {
  int expected = -1;
  if (mode == 1) expected = t->columns;
  if (mode == 2) expected = t->rows;
  if (mode == 3 || mode == 4) expected = t->rows * t->columns;
  // A wrong count is reported but does not end the call. An unknown mode leaves expected at -1 and
  // so draws this message too; for_mode then visits no cell.
  if (n < 1 || n != expected) report("Number of elements does not match");
  if ((mode == 1 && (index < 1 || index > t->rows)) || (mode == 2 && (index < 1 || index > t->columns))) {
    report("Index does not match");
    return false;
  }
  return true;
}

int set_array(int id, const float* values, int n, int index, int mode, int decimals) {
  State* s = fetch("swgtbl");
  if (!s || !active_check(s)) return 1;
  const int i = index_of_id(id);
  if (i < 0 || i >= s->count || s->widgets[i].kind != kTable || !table_of(s, i)) {
    report("Not allowed ID");
    return 1;
  }
  Table* t = table_of(s, i);
  if (!array_checks(t, n, index, mode)) return 1;
  if (decimals < -2) {
    report("Bad number of digits");
    return 1;
  }
  if (s->widgets[i].status == kInactive) return 1;
  if (!values || n < 1) return 0;
  // The result of put_text is not used: a cell whose mask refuses its value keeps the old text,
  // without a message.
  for_mode(t, index, mode, n, [&](TableCell* c, int k) {
    char16_t text[kCellCapacity + 1];
    format_value(values[k], decimals, text);
    put_text(s, c, text);
    redraw(c);
  });
  return 0;
}

// ---------------------------------------------------------------- getters

// The cell's text in 8 bits: from its window while the table's dialog is
// open, else from its buffer. Null after a conversion error.
char* cell_text(State* s, int index, TableCell* c) {
  const Widget& wd = s->widgets[index];
  // The level test keeps a table of another dialog level from being read through its window.
  // Reading also refreshes the buffer, so the text remains available afterwards.
  if (s->phase == 1 && wd.level == s->level && c->window)
    host::GetWindowTextW(c->window, c->text, kCellCapacity + 1);
  // The caller owns the returned text and frees it.
  return to_narrow(c->text, wd.encoding);
}

Table* getter_table(const char* routine, int id, int* index) {
  State* s = fetch(routine);
  // Needs no open dialog, so values can still be read once phase has passed 1. Inactive tables are
  // readable as well.
  if (!s || !started_check(s)) return nullptr;
  const int i = index_of_id(id);
  if (i < 0 || i >= s->count) {
    report("Not allowed ID");
    return nullptr;
  }
  if (s->widgets[i].kind != kTable || !table_of(s, i)) {
    report("Widget is not a Table Widget");
    return nullptr;
  }
  *index = i;
  return table_of(s, i);
}

TableCell* getter_cell(const char* routine, int id, int row, int column, int* index) {
  Table* t = getter_table(routine, id, index);
  if (!t) return nullptr;
  // Headers cannot be read: both numbers start at 1, and -1 is not accepted since a single cell is
  // wanted.
  if (row < 1 || row > t->rows || column < 1 || column > t->columns) {
    report("Parameter is out of range");
    return nullptr;
  }
  return cell_at(t, row, column);
}

float cell_number(State* s, int index, TableCell* c) {
  char* text = cell_text(s, index, c);
  if (!text) return 0.0f;
  d_to_e(text);
  float v = static_cast<float>(parse_number(text));
  std::free(text);
  return v;
}

}  // namespace

void install_table_hooks() {
  g_hooks.paint_table_grid = paint_table_grid;
  g_hooks.layout_table = layout_table;
  g_hooks.release_table = release_table;
}

}  // namespace tor::widgets

using namespace tor::widgets;

TORAPI int TORCALL qqdtbl(int parent, int rows, int columns, int* id) { return create_table(parent, rows, columns, id); }

// Stores column widths for tables created later, in the units create_table expects: positive for
// characters, negative for percent. Selectors other than 1 are accepted without effect.
TORAPI int TORCALL qqsray(float* values, int n, int selector) {
  State* s = fetch("swgray");
  if (!s || !active_check(s)) return 1;
  if (n < 1) {
    report("Bad value");
    return 1;
  }
  if (selector != 1) return 0;
  float* copy = static_cast<float*>(std::malloc(static_cast<size_t>(n) * sizeof(float)));
  if (!copy) {
    report("Not enough memory");
    return 1;
  }
  // The values are copied, so the caller's array may go away. The old widths are freed after the
  // copy exists, so running out of memory keeps them. A null array gives zeros, which means equal
  // shares.
  for (int k = 0; k < n; ++k) copy[k] = values ? values[k] : 0.0f;
  std::free(s->column_widths);
  s->column_widths = copy;
  s->column_width_count = n;
  return 0;
}

TORAPI int TORCALL qqstbs(int id, const char* text, int row, int column, int option, int value) {
  return set_string(id, text, row, column, option, value);
}

TORAPI int TORCALL qqstbf(int id, float* value, int decimals, int row, int column, int option) {
  return set_float(id, value, decimals, row, column, option);
}

TORAPI int TORCALL qqstbi(int id, int value, int row, int column, int option) {
  return set_int(id, value, row, column, option);
}

TORAPI int TORCALL qqstbl(int id, float* values, int n, int index, int mode, int decimals) {
  return set_array(id, values, n, index, mode, decimals);
}

TORAPI int TORCALL qqgtbs(int id, int row, int column, char* text) {
  int index = -1;
  TableCell* c = getter_cell("gwgtbs", id, row, column, &index);
  if (!c) return 1;
  char* narrow = cell_text(existing(), index, c);
  if (!narrow) return 1;
  // The caller's buffer should have space for kCellCapacity characters and a terminator.
  if (text) tor::copy_bounded(text, narrow, kCellCapacity);
  std::free(narrow);
  return 0;
}

TORAPI int TORCALL qqgtbf(int id, int row, int column, float* value) {
  if (value) *value = 0.0f;
  int index = -1;
  TableCell* c = getter_cell("gwgtbf", id, row, column, &index);
  if (!c) return 1;
  if (value) *value = cell_number(existing(), index, c);
  return 0;
}

TORAPI int TORCALL qqgtbi(int id, int row, int column, int* value) {
  // Set first, so a call that fails leaves 0 in the result.
  if (value) *value = 0;
  int index = -1;
  TableCell* c = getter_cell("gwgtbi", id, row, column, &index);
  if (!c) return 0;
  char* text = cell_text(existing(), index, c);
  if (!text) return 0;
  if (value) *value = parse_int(text);
  std::free(text);
  return 0;
}

TORAPI int TORCALL qqgtbl(int id, float* values, int n, int index, int mode) {
  int i = -1;
  Table* t = getter_table("gwgtbl", id, &i);
  if (!t) return 1;
  if (!array_checks(t, n, index, mode)) return 1;
  if (!values || n < 1) return 0;
  State* s = existing();
  // Uses the same order as qqstbl, so values read with one mode can be written back with the same
  // mode. Header cells are not visited.
  for_mode(t, index, mode, n, [&](TableCell* c, int k) { values[k] = cell_number(s, i, c); });
  return 0;
}
