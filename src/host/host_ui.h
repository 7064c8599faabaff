// The window layer, continued: standard controls, menus, common dialogs and
// module loading, with Win32's names, values and 32-bit layouts. Included by
// host.h; see there.
#pragma once

namespace host {

using FARPROC = intptr_t(HOST_CALLBACK*)();
using LPOFNHOOKPROC = UINT_PTR(HOST_CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// ---------------------------------------------------------------- messages

inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_GETICON = 0x007F;
inline constexpr UINT WM_SETICON = 0x0080;
// Push and radio buttons reply to this with DLGC_BUTTON plus a bit for their kind, a check box
// with DLGC_BUTTON alone, and a group box with DLGC_STATIC alone, so that a dialog passes over it.
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_MENUCHAR = 0x0120;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
// A control sends one of these to its parent before painting, with its device context in wParam
// and its handle in lParam, and the parent answers with a background brush. The button control
// asks with WM_CTLCOLORBTN for push and owner-drawn buttons, but with WM_CTLCOLORSTATIC for check
// boxes, radio buttons and group boxes.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
// A double-click message takes the place of the second button-down, and only for windows whose
// class has CS_DBLCLKS. A procedure that must see each press therefore has to handle both
// messages.
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
// wParam carries the device context to draw into. The button control serves this and WM_PAINT with
// the same code, so a printed control looks like the one on screen.
inline constexpr UINT WM_PRINTCLIENT = 0x0318;

// Win32 clips such a class to its parent instead of to the window itself, so drawing code that
// could run over the control's edge has to clip for itself.
inline constexpr UINT CS_PARENTDC = 0x0080;

// These bits are combined in one answer to WM_GETDLGCODE. The WANT bits name the keys a control
// keeps for itself instead of leaving them to dialog navigation.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// Asks the dialog to select the control's whole text with EM_SETSEL when the keyboard brings the
// focus to it.
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// Common head of notification structures. It has to stay the first member of a larger one, as in
// OFNOTIFYW, so that a receiver can read the code through an NMHDR pointer and then cast to the
// full type.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

// ---------------------------------------------------------------- static

inline constexpr DWORD SS_LEFT = 0x0000;
// The values up to SS_ETCHEDFRAME are numbers and not independent flags: SS_ICON (3) has the bits
// of both SS_CENTER (1) and SS_RIGHT (2). Compare them for equality after masking with
// SS_TYPEMASK.
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;
inline constexpr DWORD SS_BLACKRECT = 0x0004;
inline constexpr DWORD SS_GRAYRECT = 0x0005;
inline constexpr DWORD SS_WHITERECT = 0x0006;
inline constexpr DWORD SS_BLACKFRAME = 0x0007;
inline constexpr DWORD SS_SIMPLE = 0x000B;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr DWORD SS_OWNERDRAW = 0x000D;
inline constexpr DWORD SS_BITMAP = 0x000E;
inline constexpr DWORD SS_ETCHEDHORZ = 0x0010;
inline constexpr DWORD SS_ETCHEDVERT = 0x0011;
inline constexpr DWORD SS_ETCHEDFRAME = 0x0012;
// Splits the type from the flags above it: 0x0201 & 0x001F gives 1, SS_CENTER, and leaves
// SS_CENTERIMAGE (0x0200) outside the mask.
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;
inline constexpr DWORD SS_SUNKEN = 0x1000;
inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_GETICON = 0x0171;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;
// Shares the value 0 with BN_CLICKED, so a WM_COMMAND handler has to look at the control's
// identifier or handle as well as at the code.
inline constexpr UINT STN_CLICKED = 0;
inline constexpr UINT STN_DBLCLK = 1;
inline constexpr UINT STN_ENABLE = 2;
inline constexpr UINT STN_DISABLE = 3;

// ---------------------------------------------------------------- button

inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
// Button kinds are numbers in the low four bits, so a bit test gives wrong answers:
// BS_AUTOCHECKBOX (3) contains the bits of BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2).
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_LEFTTEXT = 0x0020;
// Zero, so it can't be tested with &. A text label is the case where neither BS_ICON nor BS_BITMAP
// is set.
inline constexpr DWORD BS_TEXT = 0x0000;
inline constexpr DWORD BS_ICON = 0x0040;
inline constexpr DWORD BS_BITMAP = 0x0080;
// BS_LEFT, BS_RIGHT and BS_CENTER form a two-bit field in which BS_CENTER is both bits. Mask with
// BS_CENTER and compare; a result of 0 means that the button kind picks the alignment.
inline constexpr DWORD BS_LEFT = 0x0100;
inline constexpr DWORD BS_RIGHT = 0x0200;
inline constexpr DWORD BS_CENTER = 0x0300;
// The vertical field works the same way, with BS_VCENTER (0x0C00) as both its mask and the value
// for centring.
inline constexpr DWORD BS_TOP = 0x0400;
inline constexpr DWORD BS_BOTTOM = 0x0800;
inline constexpr DWORD BS_VCENTER = 0x0C00;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD BS_MULTILINE = 0x2000;
// Needed for the focus notifications BN_SETFOCUS and BN_KILLFOCUS. BN_CLICKED is sent without it,
// and so is BN_DOUBLECLICKED for BS_RADIOBUTTON and BS_OWNERDRAW buttons.
inline constexpr DWORD BS_NOTIFY = 0x4000;
inline constexpr DWORD BS_FLAT = 0x8000;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BM_GETIMAGE = 0x00F6;
inline constexpr UINT BM_SETIMAGE = 0x00F7;
// The check is a number from 0 to 2 in the low two bits, while BST_PUSHED and BST_FOCUS are flags
// beside it. BM_GETSTATE returns them together: checked and pushed is 1 | 4 = 5.
inline constexpr WPARAM BST_UNCHECKED = 0x0000;
inline constexpr WPARAM BST_CHECKED = 0x0001;
inline constexpr WPARAM BST_INDETERMINATE = 0x0002;
inline constexpr WPARAM BST_PUSHED = 0x0004;
inline constexpr WPARAM BST_FOCUS = 0x0008;
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT BN_DOUBLECLICKED = 5;
inline constexpr UINT BN_SETFOCUS = 6;
inline constexpr UINT BN_KILLFOCUS = 7;

// Owner drawing.
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
// The ODA_ value says what caused the request, the ODS_ bits give the state to be drawn. An item
// losing the focus arrives as ODA_FOCUS without ODS_FOCUS.
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_NOACCEL = 0x0100;
inline constexpr UINT ODS_NOFOCUSRECT = 0x0200;

// Passed by pointer in the lParam of WM_DRAWITEM. The button control builds it on its stack for
// the length of one SendMessageW, so a handler must not keep the pointer. It also fills the
// members by position, so their order matters beyond the layout.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  // Index of the item in a list, combo box or menu. A button has no items and passes 0.
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};

// ---------------------------------------------------------------- edit

inline constexpr DWORD ES_LEFT = 0x0000;
// Alignment is a small field in the low two bits with ES_LEFT as 0; the values from ES_MULTILINE
// upward are separate flags.
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETRECT = 0x00B2;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_LINELENGTH = 0x00C1;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
// Two names for one message. A switch can hold just one of them as a case label, because duplicate
// values don't compile.
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETLIMITTEXT = 0x00C5;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
inline constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
// EN_UPDATE comes before EN_CHANGE in Win32 although its value is higher: it announces altered
// text that is not yet displayed, and EN_CHANGE follows the display.
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EN_UPDATE = 0x0400;
inline constexpr UINT EN_ERRSPACE = 0x0500;
inline constexpr UINT EN_MAXTEXT = 0x0501;
inline constexpr UINT EN_HSCROLL = 0x0601;
inline constexpr UINT EN_VSCROLL = 0x0602;

// ---------------------------------------------------------------- listbox

inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_NOREDRAW = 0x0004;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_MULTICOLUMN = 0x0200;
inline constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
inline constexpr DWORD LBS_NODATA = 0x2000;
inline constexpr DWORD LBS_NOSEL = 0x4000;
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
inline constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// Index 0 is a valid item and a valid selection, so failure has to be tested against LB_ERR and
// not against zero.
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;
// As a UINT this is 0xFFFFFFFE, but the notification code travels in the 16-bit high word of
// wParam as 0xFFFE. Compare the low 16 bits.
inline constexpr UINT LBN_ERRSPACE = UINT(-2);
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
inline constexpr UINT LBN_SELCANCEL = 3;
inline constexpr UINT LBN_SETFOCUS = 4;
inline constexpr UINT LBN_KILLFOCUS = 5;

// ---------------------------------------------------------------- combobox

inline constexpr DWORD CBS_SIMPLE = 0x0001;
// The three combo kinds share the low two bits, and CBS_DROPDOWNLIST (3) equals CBS_SIMPLE |
// CBS_DROPDOWN. Mask with 3 and compare for equality.
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
inline constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;
inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
inline constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;
// This is -1, where the list box's LBN_ERRSPACE is -2, although the message results CB_ERRSPACE
// and LB_ERRSPACE are both -2. The two controls can't share a constant here.
inline constexpr UINT CBN_ERRSPACE = UINT(-1);
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DBLCLK = 2;
inline constexpr UINT CBN_SETFOCUS = 3;
inline constexpr UINT CBN_KILLFOCUS = 4;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_EDITUPDATE = 6;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
// One of this pair tells how the choice in the list ended, so a handler can tell an accepted item
// from a dismissed list; CBN_CLOSEUP doesn't say which it was.
inline constexpr UINT CBN_SELENDOK = 9;
inline constexpr UINT CBN_SELENDCANCEL = 10;

// ---------------------------------------------------------------- scroll bars

inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;
inline constexpr UINT SBM_SETPOS = 0x00E0;
inline constexpr UINT SBM_GETPOS = 0x00E1;
inline constexpr UINT SBM_SETRANGE = 0x00E2;
inline constexpr UINT SBM_GETRANGE = 0x00E3;
inline constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
inline constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
// Adds up to 0x17. SIF_DISABLENOSCROLL (8) stays out because it asks for a behaviour, a disabled
// bar in place of a hidden one, and doesn't select a member of SCROLLINFO.
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
// One bit for each of the two arrows, so 3 disables both and 0 enables both.
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;

// The caller sets cbSize and fMask before either setting or getting, and fMask says which of the
// other members take part in the call.
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  // The page shortens the reachable range: the highest position is nMax - nPage + 1, so a range of
  // 0 to 99 with a page of 10 scrolls to 90.
  UINT nPage;
  int nPos;
  int nTrackPos;
};

// ---------------------------------------------------------------- common controls

inline constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
inline constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
inline constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
inline constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
// Covers the low eight bits and with them the four sets above, which come to 0x0F.
// ICC_STANDARD_CLASSES lies outside it and has to be added separately.
inline constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
inline constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};

// Tooltips ("tooltips_class32").
inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_NOPREFIX = 0x02;
// Changes the meaning of TOOLINFOW::uId from a number chosen by the caller to a window handle; the
// tool's area is then that whole window and rect is not used.
inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_CENTERTIP = 0x0002;
// Lets the tooltip watch the tool's mouse messages by itself. Without it the owner has to pass
// them on.
inline constexpr UINT TTF_SUBCLASS = 0x0010;
inline constexpr UINT TTF_TRANSPARENT = 0x0100;
// Messages counted from WM_USER have a meaning only within one window class. Sent to a window of
// another class, the same number may do something else.
inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr UINT TTM_POP = WM_USER + 28;
inline constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
inline constexpr UINT TTM_DELTOOLW = WM_USER + 51;
inline constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;

// The pair hwnd and uId identifies a tool, so deleting it or updating its text needs the same two
// values that were used to add it. cbSize is set by the caller first.
struct TOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  WCHAR* lpszText;
  LPARAM lParam;
  void* lpReserved;
};

// ---------------------------------------------------------------- menus

inline constexpr UINT MF_STRING = 0x0000;
// MF_STRING and MF_UNCHECKED are both 0: they document a call and can't be tested for. Their
// meaning is that the competing flags are absent.
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
// With this flag the id argument of AppendMenuW and InsertMenuW is the submenu's handle, which is
// why that parameter is pointer-sized.
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_RIGHTJUSTIFY = 0x4000;
inline constexpr UINT MF_SYSMENU = 0x2000;
inline constexpr UINT MF_MOUSESELECT = 0x8000;
// Win32 uses the low four bits of a WM_SYSCOMMAND wParam internally, so mask with 0xFFF0 before
// comparing: 0xF095 & 0xFFF0 gives 0xF090, SC_MOUSEMENU.
inline constexpr UINT SC_MOUSEMENU = 0xF090;
inline constexpr UINT SC_KEYMENU = 0xF100;
inline constexpr LRESULT HTMENU = 5;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr WPARAM MSGF_DIALOGBOX = 0;
inline constexpr WPARAM MSGF_MENU = 2;
// Horizontal and vertical placement are separate groups. With no bit from a group, the menu's left
// edge or top edge is put at the given point.
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
// Turns the result of TrackPopupMenu from success or failure into the chosen identifier, with 0
// for no choice. Items in such a menu therefore need nonzero identifiers.
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// ---------------------------------------------------------------- message boxes

inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
// The style is packed in four-bit fields for buttons, icon and default button. MB_YESNOCANCEL |
// MB_ICONWARNING | MB_DEFBUTTON2 is 0x0133; MB_TYPEMASK takes 3 from it, MB_ICONMASK 0x30 and
// MB_DEFMASK 0x100.
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;

// ---------------------------------------------------------------- file dialogs

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_SHOWHELP = 0x00000010;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
inline constexpr DWORD OFN_NOVALIDATE = 0x00000100;
// Together with OFN_EXPLORER a multiple choice comes back in lpstrFile as the directory followed
// by the names, each ending in a null, with one more null after the last.
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000;
// The subtraction wraps round in unsigned arithmetic, which is well defined: CDN_FIRST is
// 4294966695, and CDN_FILEOK, five lower, is 4294966690. The codes run downward from here.
inline constexpr UINT CDN_FIRST = UINT(0) - 601;
inline constexpr UINT CDN_INITDONE = CDN_FIRST - 0;
inline constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
inline constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
inline constexpr UINT CDN_FILEOK = CDN_FIRST - 5;
inline constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 6;
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// Carries both input and results. The caller provides the buffers and they have to outlive the
// call; the dialog writes the choice into them, and also updates Flags and nFilterIndex.
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  // Pairs of strings, a description and then its pattern, each ending in a null, with an extra
  // null closing the list. An ordinary string with a single terminator doesn't end it.
  const WCHAR* lpstrFilter;
  WCHAR* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  // Counts from 1, since 0 stands for the custom filter.
  DWORD nFilterIndex;
  WCHAR* lpstrFile;
  // Counted in characters, including the terminating null, and not in bytes.
  DWORD nMaxFile;
  WCHAR* lpstrFileTitle;
  DWORD nMaxFileTitle;
  const WCHAR* lpstrInitialDir;
  const WCHAR* lpstrTitle;
  DWORD Flags;
  // Offsets in characters into lpstrFile: for C:\dir\a.txt the name starts at 7 and the extension,
  // after its dot, at 9.
  WORD nFileOffset;
  WORD nFileExtension;
  const WCHAR* lpstrDefExt;
  LPARAM lCustData;
  // Takes effect only when Flags contains OFN_ENABLEHOOK; lCustData is there to hand the caller's
  // own data to it.
  LPOFNHOOKPROC lpfnHook;
  const WCHAR* lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};

struct OFNOTIFYW {
  NMHDR hdr;
  OPENFILENAMEW* lpOFN;
  WCHAR* pszFile;
};

// ---------------------------------------------------------------- icons

struct ICONINFO {
  // TRUE for an icon and FALSE for a cursor. The hotspot matters for a cursor; an icon's is its
  // centre.
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  // Under the Win32 contract GetIconInfo makes new bitmaps for both handles, and the caller has to
  // delete them. A black-and-white icon may have no colour bitmap and keep both halves in a mask
  // of double height.
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};

// ---------------------------------------------------------------- operations

// Window longs as 32-bit values (styles, identifiers). Procedures and other
// pointers go through the Ptr variants, which are pointer-sized everywhere.
LONG GetWindowLongW(HWND w, int index);
// Returns the previous value, which may itself be 0, so a zero result alone doesn't prove failure.
LONG SetWindowLongW(HWND w, int index, LONG value);
DWORD GetClassLongW(HWND w, int index);
DWORD SetClassLongW(HWND w, int index, LONG value);
// A RECT can be mapped by passing it as two points, because its four members lie in memory like
// two POINTs.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL DrawFocusRect(HDC dc, const RECT* r);
HICON LoadIconW(HINSTANCE instance, const WCHAR* name);
BOOL GetIconInfo(HICON icon, ICONINFO* info);
int SetScrollInfo(HWND w, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND w, int bar, SCROLLINFO* info);
BOOL EnableScrollBar(HWND w, UINT bar, UINT arrows);

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const WCHAR* item);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const WCHAR* item);
// RemoveMenu detaches a submenu and leaves it alive for reuse, while DeleteMenu destroys it too.
// Choose by who still holds the submenu's handle.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// Returns the earlier check state, or DWORD(-1) when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The menu that was attached before is not destroyed by this, so whoever replaces it has to
// destroy it.
BOOL SetMenu(HWND w, HMENU menu);
HMENU GetMenu(HWND w);
BOOL DrawMenuBar(HWND w);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* r);

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
// A FALSE from the two file dialogs means either cancelled or failed; this tells them apart, with
// 0 for a cancelled dialog.
DWORD CommDlgExtendedError();

HMODULE LoadLibraryW(const WCHAR* name);
// The name is narrow even beside the wide LoadLibraryW. Cast the result to the function's real
// signature before calling it, and don't use it after the module is unloaded.
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
// Reports success by a value greater than 31, not by a nonzero one.
UINT WinExec(const char* command, UINT show);

}  // namespace host
