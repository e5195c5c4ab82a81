// The search dialog's list of print servers: rows added from replies (merged by MAC), sorted
// by any column, each row owning its record; and the list-view routines that the search,
// segment and mail-address dialogs share.
#pragma once

#include <netinet/in.h>

#include "discovery/print_server_info.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_types.h"

// The server list control of the search dialog.
constexpr int kServerListId = 333;
// The most rows the list keeps: replies come unauthenticated, and a flood of them with
// ever new MAC addresses must neither exhaust memory nor freeze the dialog.
constexpr int kMaxServerRows = 1024;
// Sort orders.
constexpr int kSortAscending = 1;
constexpr int kSortDescending = 2;

// The list's sort state: the column of the last sort and its order.
extern HWND ghList;
extern int giSortItem;
extern int giSortOrder;

// A row at index 0 with the record as item data and the four column texts: its index, or -1.
int List_AddItem(HWND list, PrintServerInfo* record, const char16_t* text0, const char16_t* text1,
                 const char16_t* text2, const char16_t* text3);
// A row of two columns at index 0 with item data and image: its index, or -1 (the segment
// and mail-address lists).
int List_AddItem(HWND list, LPARAM data, const char16_t* text0, const char16_t* text1, int image);
// The record of the row, or null when the row is not there.
PrintServerInfo* List_GetParam(HWND list, int row);
// A click on a column: the column of the last sort reverses its order, another one sorts
// ascending.
void SortListView(HWND list, int column);
// Sorts again by giSortItem in giSortOrder.
void ResortListView(HWND list);
// The comparison: column 0 by the IP addresses' octets, the others as text (locale-aware,
// case-sensitive); negated for descending order.
int pfnCompare(LPARAM record1, LPARAM record2, LPARAM column);

// The MAC text "%02X:%02X:%02X:%02X:%02X:%02X".
void FormatMacText(const BYTE mac[6], char16_t out[18]);
// The column 2 text of the row whose item data is the record (at most length - 1 characters).
void GetListItemTextMAC(HWND list, const PrintServerInfo* record, char16_t* buffer, int length);
// Two hexadecimal digits a byte, with a separator after each pair when the third character
// is ':'; other characters count as 0. 1.
int MacStringToBin(BYTE out[6], const char16_t* text);
int SubStringToBin(char16_t character);

// A standard reply: a row for a new server (kind 1). 1 when added, 0 when ignored.
int TovInsertPrintServers(HWND dialog, const BYTE* reply, const sockaddr_in* from);
// An extended reply or a device of the discovery library: a new row of kind 2, or the second
// name added to a row of kind 1. 1 when added or updated, 0 when ignored.
int TovInsertPrintServersEx(HWND dialog, const BYTE* reply, const sockaddr_in* from);
int SendTo_TovInsertPrintServersEx(HWND dialog, const BYTE* reply, const sockaddr_in* from);

// Row painting of the owner-drawn lists.
void OnDrawListView(HWND dialog, UINT stateMask, int controlId, const DRAWITEMSTRUCT* item);
// Cuts the text with "..." to fit width less offset (at most 259 characters).
void MakeShortString(HDC dc, char16_t* text, int width, int offset);
// Copies source doubling every "&" (double TRUE) or undoing the doubling (FALSE).
void AndToAndAnd(char16_t* destination, const char16_t* source, BOOL doubleIt);

// The name of a monitor-key value made from format and index ("COLUMN%02d", 3 → "COLUMN03").
void ListValueName(const char* format, int index, char16_t out[16]);
// Inserts the list view's count columns, column i titled by titleKeys[i] of section "LIST" of
// the dialog file and as wide as the monitor key's value widthFormat with i, which then
// replaces widths[i], or else widths[i].
void InsertKeptColumns(HWND list, const char* widthFormat, const char16_t* const* titleKeys,
                       int* widths, int count);
// Keeps the widths of the list view's count columns in the monitor key's values widthFormat.
void KeepColumnWidths(HWND list, const char* widthFormat, int count);
