/*
 * Supplies the expected side of the menu comparison: one text literal, cut at line breaks into a
 * list of rows. MainMenuRecordTest builds the same kind of rows from MainMenuLayout and compares
 * the lists by position, so a row's place, indent and spacing count as much as its words. An added
 * or removed row therefore shifts the ones below it and makes them differ too. In these rows an
 * item has a fixed key or a shortcut action but never both, and a fixed key fills all six preset
 * slots alike. The Modern and Paper rows match the two themes the test passes in.
 */
#include "tests/Quillmast/ui/menu/MainMenuRecord.h"

// Taken from the menus as they stood; a change to the menus shows here first.
QStringList test::mainMenuRecord()
{
    // The literal opens right after the bracket and closes right after the last row, so the split
    // yields no empty first or last row. It is read as UTF-8 because some titles end in the single
    // character … and others in three dots, and the comparison tells them apart. Six key slots
    // make five slashes: ///// is an item with no key at all, /////Shift+F5 has one in the last
    // slot only, and F7/F7//F7/F7/F7 lacks one in the third. Blank fields keep their bars, but no
    // row may end in a space, since the test strips those from its own rows.
    return QString::fromUtf8(R"record(> File
  New Tab | new_tab |  |  | new_tab | Ctrl+T/Ctrl+T/Ctrl+T/Ctrl+T/Ctrl+T/Ctrl+T |  |
  Close Tab | close_tab |  |  | close_tab | Ctrl+W/Ctrl+W/Ctrl+W/Ctrl+W/Ctrl+W/Ctrl+W |  |
  -
  New Window | new_window |  | Ctrl+N |  | Ctrl+N/Ctrl+N/Ctrl+N/Ctrl+N/Ctrl+N/Ctrl+N |  |
  Open Folder... | open_folder |  | Ctrl+O |  | Ctrl+O/Ctrl+O/Ctrl+O/Ctrl+O/Ctrl+O/Ctrl+O |  |
  -
  View | view_file |  |  | view_file | F3/F3/F3/F3/F3/F3 |  |
  Edit | edit_file |  |  | edit_file | F4/F4/F4/F4/F4/F4 |  |
  Copy to Other Pane | copy_to_pane |  |  | copy_to_pane | F5/F5/F5/F5/F5/F5 |  |
  Move to Other Pane | move_to_pane |  |  | move_to_pane | F6/F6/F6/F6/F6/F6 |  |
  New Folder | make_directory |  |  | make_directory | F7/F7//F7/F7/F7 |  |
  New File… | new_file |  |  |  | ///// |  |
  Delete | delete_files |  |  | delete_files | F8/F8/Ctrl+Backspace/F8/F8/F8 |  |
  Delete Immediately… | delete_immediately |  |  | delete_immediately | Shift+Del/Shift+Del/Shift+Del/Shift+Del/Shift+Del/Shift+Del |  |
  Put Back | put_back |  |  |  | ///// |  |
  Empty Trash… | empty_trash |  | Ctrl+Shift+Backspace |  | Ctrl+Shift+Backspace/Ctrl+Shift+Backspace/Ctrl+Shift+Backspace/Ctrl+Shift+Backspace/Ctrl+Shift+Backspace/Ctrl+Shift+Backspace |  |
  -
  Rename | rename |  |  | rename | F2/F2/F2/F2/F2/F2 |  |
  -
  Copy to Other Pane As… | copy_to_pane_as |  |  | copy_to_pane_as | /////Shift+F5 |  |
  Move to Other Pane As… | move_to_pane_as |  |  |  | ///// |  |
  Duplicate | duplicate |  |  | duplicate | Ctrl+Shift+D/Ctrl+Shift+D/Ctrl+Shift+D/Ctrl+Shift+D/Ctrl+Shift+D/Ctrl+Shift+D |  |
  New Folder with Selection… | new_folder_with_selection |  |  | new_folder_with_selection | Meta+Ctrl+N/Meta+Ctrl+N/Meta+Ctrl+N/Meta+Ctrl+N/Meta+Ctrl+N/Meta+Ctrl+N |  |
  Make Link | make_alias |  |  |  | ///// |  |
  Make Symlink | make_symlink |  |  |  | ///// |  |
  Make Symlink in Other Pane | make_symlink_in_other_pane |  |  |  | ///// |  |
  Copy Share Link | copy_share_link |  |  |  | ///// |  |
  -
  Show in File Manager | show_in_file_manager |  |  |  | ///// |  |
  Tags… | edit_tags |  |  |  | ///// |  |
  -
  Create Archive… | create_archive |  |  | create_archive | Ctrl+Shift+A/Ctrl+Shift+A/Ctrl+Shift+A/Ctrl+Shift+A/Ctrl+Shift+A/Ctrl+Shift+A |  |
  -
  Refresh | refresh |  |  | refresh | Ctrl+R/Ctrl+R/Ctrl+R/Ctrl+R/Ctrl+R/Ctrl+R |  |
  -
  Quit Quillmast | terminate |  | Ctrl+Q |  | Ctrl+Q/Ctrl+Q/Ctrl+Q/Ctrl+Q/Ctrl+Q/Ctrl+Q |  | application
> Edit
  Select All | select_all |  | Ctrl+A |  | Ctrl+A/Ctrl+A/Ctrl+A/Ctrl+A/Ctrl+A/Ctrl+A |  |
  Invert Selection | invert_selection |  |  | invert_selection | Ctrl+Alt+I/Ctrl+Alt+I/Ctrl+Alt+I/Ctrl+Alt+I/Ctrl+Alt+I/Ctrl+Alt+I |  |
  Deselect All | deselect_all |  |  | deselect_all | Meta+Ctrl+A/Meta+Ctrl+A/Meta+Ctrl+A/Meta+Ctrl+A/Meta+Ctrl+A/Meta+Ctrl+A |  |
  Select by Pattern… | select_by_pattern |  |  | select_by_pattern | Ctrl+S/Ctrl+S/Ctrl+S/Ctrl+S/Ctrl+S/Ctrl+S |  |
  Deselect by Pattern… | deselect_by_pattern |  |  | deselect_by_pattern | Ctrl+Shift+S/Ctrl+Shift+S/Ctrl+Shift+S/Ctrl+Shift+S/Ctrl+Shift+S/Ctrl+Shift+S |  |
  -
  Get Info | file_info |  |  | file_info | Ctrl+I/Ctrl+I/Ctrl+I/Ctrl+I/Ctrl+I/Ctrl+I |  |
  Compare Files... | compare_files |  | F9 |  | F9/F9/F9/F9/F9/F9 |  |
  -
  Undo | undo |  | Ctrl+Z |  | Ctrl+Z/Ctrl+Z/Ctrl+Z/Ctrl+Z/Ctrl+Z/Ctrl+Z |  |
  Redo | redo |  | Ctrl+Shift+Z |  | Ctrl+Shift+Z/Ctrl+Shift+Z/Ctrl+Shift+Z/Ctrl+Shift+Z/Ctrl+Shift+Z/Ctrl+Shift+Z |  |
  -
  Cut | cut_to_clipboard |  | Ctrl+X |  | Ctrl+X/Ctrl+X/Ctrl+X/Ctrl+X/Ctrl+X/Ctrl+X |  |
  Copy | copy_to_clipboard |  | Ctrl+C |  | Ctrl+C/Ctrl+C/Ctrl+C/Ctrl+C/Ctrl+C/Ctrl+C |  |
  Paste | paste_from_clipboard |  | Ctrl+V |  | Ctrl+V/Ctrl+V/Ctrl+V/Ctrl+V/Ctrl+V/Ctrl+V |  |
  -
  Preferences... | show_preferences |  | Ctrl+, |  | Ctrl+,/Ctrl+,/Ctrl+,/Ctrl+,/Ctrl+,/Ctrl+, |  | application
> View
  Toggle Hidden Files | toggle_hidden |  |  | toggle_hidden | Ctrl+./Ctrl+./Ctrl+./Ctrl+./Ctrl+./Ctrl+. |  |
  Toggle Split Orientation | toggle_split |  |  |  | ///// |  |
  Show Size Bars | toggle_size_bars |  |  |  | ///// |  | checkable
  Calculate Folder Sizes | calculate_folder_sizes |  | Alt+Shift+Return |  | Alt+Shift+Return/Alt+Shift+Return/Alt+Shift+Return/Alt+Shift+Return/Alt+Shift+Return/Alt+Shift+Return |  |
  -
  > View Mode
    List | set_view_mode_list |  | Meta+Ctrl+1 |  | Meta+Ctrl+1/Meta+Ctrl+1/Meta+Ctrl+1/Meta+Ctrl+1/Meta+Ctrl+1/Meta+Ctrl+1 |  | checkable
    Icon | set_view_mode_icon |  | Meta+Ctrl+2 |  | Meta+Ctrl+2/Meta+Ctrl+2/Meta+Ctrl+2/Meta+Ctrl+2/Meta+Ctrl+2/Meta+Ctrl+2 |  | checkable
    Column | set_view_mode_column |  | Meta+Ctrl+3 |  | Meta+Ctrl+3/Meta+Ctrl+3/Meta+Ctrl+3/Meta+Ctrl+3/Meta+Ctrl+3/Meta+Ctrl+3 |  | checkable
    Column Browser | set_view_mode_column_browser |  | Meta+Ctrl+4 |  | Meta+Ctrl+4/Meta+Ctrl+4/Meta+Ctrl+4/Meta+Ctrl+4/Meta+Ctrl+4/Meta+Ctrl+4 |  | checkable
  > Sort By
    Name | set_sort_key | Name |  |  | ///// |  | checkable
    Kind | set_sort_key | Kind |  |  | ///// |  | checkable
    Date Modified | set_sort_key | Date |  |  | ///// |  | checkable
    Date Created | set_sort_key | Date Created |  |  | ///// |  | checkable
    Date Added | set_sort_key | Date Added |  |  | ///// |  | checkable
    Date Last Opened | set_sort_key | Date Last Opened |  |  | ///// |  | checkable
    Size | set_sort_key | Size |  |  | ///// |  | checkable
    Tags | set_sort_key | Tags |  |  | ///// |  | checkable
    Extension | set_sort_key | Extension |  |  | ///// |  | checkable
    Permissions | set_sort_key | Permissions |  |  | ///// |  | checkable
    Owner | set_sort_key | Owner |  |  | ///// |  | checkable
    Group | set_sort_key | Group |  |  | ///// |  | checkable
    Git Status | set_sort_key | Git |  |  | ///// |  | checkable
    Location | set_sort_key | Location |  |  | ///// |  | checkable
    -
    Ascending | set_sort_ascending |  |  |  | ///// |  | checkable
    Descending | set_sort_descending |  |  |  | ///// |  | checkable
  > Group By
    None | set_group_by | None |  |  | ///// |  | checkable
    -
    Kind | set_group_by | Kind |  |  | ///// |  | checkable
    Date Modified | set_group_by | Date Modified |  |  | ///// |  | checkable
    Size | set_group_by | Size |  |  | ///// |  | checkable
    Tags | set_group_by | Tags |  |  | ///// |  | checkable
  Use as Defaults | use_view_settings_as_defaults |  |  |  | ///// |  |
  Restore Default View Settings | restore_default_view_settings |  |  |  | ///// |  |
  -
  > Flat View
    Off | set_flat_view_off |  |  |  | ///// |  | checkable,checked
    Mixed (No Folders) | set_flat_view_mixed_no_folders |  |  |  | ///// |  | checkable
    Mixed | set_flat_view_mixed |  |  |  | ///// |  | checkable
  -
  > Theme
    Next Theme | cycle_theme |  |  | cycle_theme | Ctrl+Alt+Shift+T/Ctrl+Alt+Shift+T/Ctrl+Alt+Shift+T/Ctrl+Alt+Shift+T/Ctrl+Alt+Shift+T/Ctrl+Alt+Shift+T |  |
    -
    Modern | select_theme | modern |  |  | ///// |  | checkable
    Paper | select_theme | paper |  |  | ///// |  | checkable
  -
  Toggle Terminal | toggle_terminal |  |  | toggle_terminal | `/`/`/`/`/` |  |
  Focus Terminal | focus_terminal |  |  | focus_terminal | Ctrl+Alt+`/Ctrl+Alt+`/Ctrl+Alt+`/Ctrl+Alt+`/Ctrl+Alt+`/Ctrl+Alt+` |  |
  Increase Terminal Font | increase_terminal_font |  | Ctrl+Alt++ |  | Ctrl+Alt++/Ctrl+Alt++/Ctrl+Alt++/Ctrl+Alt++/Ctrl+Alt++/Ctrl+Alt++ |  |
  Decrease Terminal Font | decrease_terminal_font |  | Ctrl+Alt+- |  | Ctrl+Alt+-/Ctrl+Alt+-/Ctrl+Alt+-/Ctrl+Alt+-/Ctrl+Alt+-/Ctrl+Alt+- |  |
  Increase List Text Size | increase_list_text |  |  | increase_list_text | Ctrl+=/Ctrl+=/Ctrl+=/Ctrl+=/Ctrl+=/Ctrl+= |  |
  Decrease List Text Size | decrease_list_text |  |  | decrease_list_text | Ctrl+-/Ctrl+-/Ctrl+-/Ctrl+-/Ctrl+-/Ctrl+- |  |
  Reset List Text Size | reset_list_text |  |  | reset_list_text | Meta+Ctrl+0/Meta+Ctrl+0/Meta+Ctrl+0/Meta+Ctrl+0/Meta+Ctrl+0/Meta+Ctrl+0 |  |
  -
  Toggle Sidebar | toggle_sidebar |  | Ctrl+Alt+S |  | Ctrl+Alt+S/Ctrl+Alt+S/Ctrl+Alt+S/Ctrl+Alt+S/Ctrl+Alt+S/Ctrl+Alt+S |  |
  Focus Sidebar | focus_sidebar |  |  | focus_sidebar | Ctrl+0/Ctrl+0/Ctrl+0/Ctrl+0/Ctrl+0/Ctrl+0 |  |
  Toggle Preview | toggle_preview |  | Ctrl+Alt+E |  | Ctrl+Alt+E/Ctrl+Alt+E/Ctrl+Alt+E/Ctrl+Alt+E/Ctrl+Alt+E/Ctrl+Alt+E |  |
  Sync Browsing | toggle_sync_browsing |  | Ctrl+Alt+Y |  | Ctrl+Alt+Y/Ctrl+Alt+Y/Ctrl+Alt+Y/Ctrl+Alt+Y/Ctrl+Alt+Y/Ctrl+Alt+Y |  |
  -
  > Dropstack
    Toggle Dropstack | toggle_dropstack |  | Ctrl+Alt+K |  | Ctrl+Alt+K/Ctrl+Alt+K/Ctrl+Alt+K/Ctrl+Alt+K/Ctrl+Alt+K/Ctrl+Alt+K |  |
    -
    Add to Dropstack | add_to_dropstack |  | Ctrl+Shift+K |  | Ctrl+Shift+K/Ctrl+Shift+K/Ctrl+Shift+K/Ctrl+Shift+K/Ctrl+Shift+K/Ctrl+Shift+K |  |
    Clear Dropstack | clear_dropstack |  |  |  | ///// |  |
  -
  Toggle Activity | toggle_activity |  | Ctrl+Alt+A |  | Ctrl+Alt+A/Ctrl+Alt+A/Ctrl+Alt+A/Ctrl+Alt+A/Ctrl+Alt+A/Ctrl+Alt+A |  |
  Operation Log | toggle_log |  | Ctrl+Alt+O |  | Ctrl+Alt+O/Ctrl+Alt+O/Ctrl+Alt+O/Ctrl+Alt+O/Ctrl+Alt+O/Ctrl+Alt+O |  |
  Debug Overlay | toggle_debug_overlay |  |  |  | ///// |  |
> Go
  Quick Open... | quick_open |  |  | quick_open | Ctrl+P/Ctrl+P/Ctrl+P/Ctrl+P/Ctrl+P/Ctrl+P |  |
  Go to Path... | go_to |  |  | go_to | Ctrl+G/Ctrl+G/Ctrl+G/Ctrl+G/Ctrl+G/Ctrl+G |  |
  Add Bookmark | add_bookmark |  |  | add_bookmark | Ctrl+D/Ctrl+D/Ctrl+D/Ctrl+D/Ctrl+D/Ctrl+D |  |
  -
  Back | go_back |  | Ctrl+[ |  | Ctrl+[/Ctrl+[/Ctrl+[/Ctrl+[/Ctrl+[/Ctrl+[ | Alt+Left |
  Forward | go_forward |  | Ctrl+] |  | Ctrl+]/Ctrl+]/Ctrl+]/Ctrl+]/Ctrl+]/Ctrl+] | Alt+Right |
  Enclosing Folder | go_parent |  |  |  | ///// |  |
  -
  Home | go_home |  |  |  | ///// |  |
  Root (/) | go_root |  |  |  | ///// |  |
  Volumes (External Drives) | go_volumes |  |  |  | ///// |  |
  -
  > Cloud Services
    Google Drive | go_google_drive |  |  |  | ///// |  |
    -
    Dropbox | go_dropbox |  |  |  | ///// |  |
    OneDrive | go_one_drive |  |  |  | ///// |  |
  -
  Connect to SFTP Server... | sftp_connect |  |  | sftp_connect | Ctrl+K/Ctrl+K/Ctrl+K/Ctrl+K/Ctrl+K/Ctrl+K |  |
  Connect to FTP Server... | connect_ftp |  |  |  | ///// |  |
  Connect to S3 Storage... | connect_s3 |  |  |  | ///// |  |
  -
  Connect to WebDAV... | connect_webdav |  |  |  | ///// |  |
  Connect to SMB Share... | connect_smb |  |  |  | ///// |  |
  Connect to AFP Share... | connect_afp |  |  |  | ///// |  |
  Connect to NFS Export... | connect_nfs |  |  |  | ///// |  |
  -
  Connect to Google Drive... | connect_google_drive |  |  |  | ///// |  |
  Connect to OneDrive... | connect_one_drive |  |  |  | ///// |  |
  Connect to Dropbox... | connect_dropbox |  |  |  | ///// |  |
  Connect to Rackspace... | connect_rackspace |  |  |  | ///// |  |
  -
  Disconnect | disconnect_server |  |  |  | ///// |  |
> Tools
  Folder Sync... | show_folder_sync |  |  |  | ///// |  |
  Disk Usage Analyzer... | show_disk_usage_analyzer |  |  |  | ///// |  |
  -
  Compare Files... | compare_files |  |  |  | ///// |  |
  -
  Open in External Terminal | open_in_external_terminal |  |  |  | ///// |  |
  -
  Split File... | show_split_file |  |  |  | ///// |  |
  Combine Files... | show_combine_files |  |  |  | ///// |  |
  -
  Process Viewer | show_process_viewer |  |  |  | ///// |  |
  -
  Delete Application... | delete_selected_app |  |  |  | ///// |  |
> Window
  Minimize | miniaturize |  | Ctrl+M |  | Ctrl+M/Ctrl+M/Ctrl+M/Ctrl+M/Ctrl+M/Ctrl+M |  |
  Maximize | zoom |  |  |  | ///// |  |
  -
  Workspaces... | show_workspaces |  |  |  | ///// |  |
> Help
  Tip of the Day | show_tips |  |  |  | ///// |  |
  Take a Tour | take_tour |  |  |  | ///// |  |
  Keyboard Shortcuts | help |  |  | help | F1/F1/F1/F1/F1/F1 |  |
  -
  Quillmast Help | show_help |  | Ctrl+? |  | Ctrl+?/Ctrl+?/Ctrl+?/Ctrl+?/Ctrl+?/Ctrl+? |  |
  -
  Follow Terminal Directory… | show_terminal_follow_setup |  |  |  | ///// |  |
  -
  Submit a Bug... | submit_bug |  |  |  | ///// |  |
  Request a Feature... | request_feature |  |  |  | ///// |  |
  -
  Send Diagnostic Log to Developer... | send_diagnostic_log |  |  |  | ///// |  |
  -
  Check for Updates... | check_for_updates |  |  |  | ///// |  | application
  About Quillmast | about |  |  |  | ///// |  | application)record")
        .split(QLatin1Char('\n'));
}
