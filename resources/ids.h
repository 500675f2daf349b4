/* The numbers of the program's resources, one name each, shared by tecora.rc and the code:
   dialogs (IDD_), their controls (IDC_), strings (IDS_), commands (CM_), menus (IDM_), the
   accelerator table (IDA_), bitmaps (IDB_) and icons (IDI_). A command's string (its hint and
   tool tip) and its control-bar bitmap carry the command's number, and a bitmap button's tool
   tip and picture carry the button's control number, so those have no names of their own.
   Plain #defines, because the resource compiler reads this file too. */
#ifndef TECORA_IDS_H
#define TECORA_IDS_H

/* ---- Dialogs and pages ---- */
#define IDD_NOTES_MANAGER 470
#define IDD_NOTE_SEARCH 496
#define IDD_PRODUCT_SEARCH 7010
#define IDD_PRODUCT_INFO 7011
#define IDD_PARTS_CRITERIA 7012
#define IDD_PARTS_MASTER 7013
#define IDD_SERVICE_DATA 7014
#define IDD_SHOPPING_LIST 7015
#define IDD_SEMICONDUCTOR_GUIDE 7017
#define IDD_PARTS_EXPLODED 7020
#define IDD_PART_INFO 7022
#define IDD_NOTE_EDITOR 7024
#define IDD_LIST_SELECTION 7027
#define IDD_RELATED_MODELS 7030
#define IDD_NOT_FOUND 7034
#define IDD_TROUBLESHOOTING 7036
#define IDD_WAVEFORM_VIEWER 7037
#define IDD_WAVEFORM 7038
#define IDD_SETUP_USER 7039
#define IDD_SETUP_ADDRESS 7040
#define IDD_SETUP_MISC 7041
#define IDD_SETUP_REMOTE_DATA 7042
#define IDD_SETUP_CONNECTION 7043
#define IDD_CONTROLS_DEMO 9900

/* ---- Controls ---- */
/* Lists with a column header: the list, the header and the first of the hidden column titles
   (the others follow it). */
#define IDC_CELL_LIST 2020
#define IDC_COLUMN_HEADER 2200
#define IDC_COLUMN_TITLE 2201

/* Product search */
#define IDC_WILDCARD 2024
#define IDC_MODEL 2025
#define IDC_CATEGORY 2052
#define IDC_BANNER 22002

/* Product information: the view buttons (whose numbers are also the views), the rest */
#define IDC_SPECIFICATIONS 2032
#define IDC_DOCUMENTS 2033
#define IDC_ACCESSORIES 2034
#define IDC_SYSTEMS 2035
#define IDC_PHOTOGRAPH 2036
#define IDC_DESCRIPTION 2023
#define IDC_ACC_LIST 2026
#define IDC_DESTINATION 2027
#define IDC_DOC_LIST 2028
#define IDC_USE_AS_MODEL 2029
#define IDC_OTHER_MODELS 2030
#define IDC_SYS_LIST 2031
#define IDC_VIEW_DOCUMENT 2053
#define IDC_PICTURE 2090
#define IDC_SPEC_TEXT 2116
#define IDC_INSTRUCTIONS 2132
#define IDC_CONNECTIONS 2133

/* List selection and related models */
#define IDC_SELECTION_LIST 2122

/* Part information */
#define IDC_STOCK_ITEM 2048
#define IDC_PRICE 2047
#define IDC_REPLACEMENTS 2059
#define IDC_ORDER_USER 2075
#define IDC_ORDER_DATE 2097
#define IDC_PART_NUMBER 2098
#define IDC_QUANTITY 2099
#define IDC_COMMENT 2100
#define IDC_PART_DESCRIPTION 2119
/* Shopping list: the two companies, the account, the print fields, the sort, the lines */
#define IDC_YOUR_NAME 2076
#define IDC_YOUR_ADDRESS 2077
#define IDC_YOUR_CITY 2078
#define IDC_YOUR_FAX 2079
#define IDC_DEST_NAME 2080
#define IDC_DEST_ADDRESS 2081
#define IDC_DEST_CITY 2082
#define IDC_DEST_FAX 2083
#define IDC_PRINT_DATE 2085
#define IDC_REFERENCE 2086
#define IDC_ACCOUNT_NUMBER 2093
#define IDC_SORT_BY_PART 2032
#define IDC_SORT_BY_DATE 2033
#define IDC_ORDER_LINES 2059
#define IDC_TOTAL 2121
#define IDC_PRINT_LIST 2114

/* Parts by criteria */
/* The criteria and their fields, the scopes */
#define IDC_BY_REFERENCE 2032
#define IDC_BY_DESCRIPTION 2033
#define IDC_BY_PART_NUMBER 2034
#define IDC_BY_CLASSIFICATION 2035
#define IDC_FULL_LIST 2036
#define IDC_KEY_COMPONENTS 2037
#define IDC_REFERENCE_TEXT 2039
#define IDC_WORD_TEXT 2040
#define IDC_PART_NUMBER_TEXT 2022
#define IDC_CLASSIFICATION 2041

/* Parts by exploded views */
#define IDC_EXPLODED_VIEWS 2044
#define IDC_EXPLODED_REFERENCE 2039
#define IDC_EXPLODED_DRAWING 2090

/* Parts master */
#define IDC_MASTER_PART_NUMBER 2022
#define IDC_PART_CATEGORY 2041
#define IDC_MASTER_DESCRIPTION 2119
#define IDC_EXACT_WORDS 2032
#define IDC_WIDE_WORDS 2033

/* Shopping list: bitmap buttons */
#define IDC_EDIT_LINE 2071
#define IDC_ERASE_LINE 2072
#define IDC_ERASE_ALL 2073
#define IDC_ORDERING_SYSTEM 2170

/* Local tips and symptom codes */

/* Semiconductor guide */

/* Waveform viewers: the four lists, the details, the two views, Print, the single waveform's
   view, and the command that opens the shown waveform in the single waveform box */
#define IDC_WAVE_DEVICE 2150
#define IDC_WAVE_GROUND 2153
#define IDC_WAVE_SECTION 2152
#define IDC_WAVE_MODE 2155
#define IDC_WAVE_PIN 2156
#define IDC_WAVE_COMMENTS 2157
#define IDC_WAVE_DESCRIPTION 2119
#define IDC_WAVE_PICTURE 2091
#define IDC_WAVE_PIN_LAYOUT 2092
#define IDC_WAVE_PRINT 2114
#define IDC_WAVE_SINGLE 2167
#define CM_WAVE_ENLARGE 2168

/* Troubleshooting guide */

/* Notes manager and note editor */
#define IDC_NOTE_CLOSE 464
#define IDC_NOTE_MODIFY 465
#define IDC_NOTE_ADD 466
#define IDC_NOTE_DELETE 467
#define IDC_NOTE_LIST 468
#define IDC_NOTE_DATE 497
#define IDC_NOTE_USER 498
#define IDC_NOTE_TITLE 499
#define IDC_NOTE_TEXT 2103

/* System setup pages */
#define IDC_BEEP 459
#define IDC_TIPS_PATH 460
#define IDC_USER_NAME 2075
#define IDC_COMPANY_NAME 2076
#define IDC_COMPANY_ADDRESS 2077
#define IDC_COMPANY_CITY 2078
#define IDC_COMPANY_FAX 2079
#define IDC_PRINTER_SETUP 2084
#define IDC_ACCOUNT 2093
#define IDC_COMPANY_TELEPHONE 2135
#define IDC_COMPANY_CONTACT 2137
#define IDC_PROTOCOL 2171
#define IDC_HOST 2172
#define IDC_PORT 2173
#define IDC_DEFAULT_SETTINGS 2174
#define IDC_MANUAL_CONNECTION 2175
#define IDC_DIAL_UP 2176
#define IDC_DIAL_UP_ENTRY 2177

/* Component search: the dialog, the reference and the drawing buttons */
#define IDD_SEARCH_COMPONENT 7044
#define IDC_COMPONENT_REF 2178
#define IDC_BLOCK_DIAGRAM 2179
#define IDC_MCB_LAYOUT 2180
#define IDC_CIRCUIT_DIAGRAM 2181

/* The toolkit's demonstration dialog */
#define IDC_DEMO_BUTTONS 9901
#define IDC_DEMO_PUSH 9902
#define IDC_DEMO_BITMAP_BUTTON 9903
#define IDC_DEMO_AUTO_CHECK 9904
#define IDC_DEMO_CHECK 9905
#define IDC_DEMO_THREE_STATES 9906
#define IDC_DEMO_RADIO_ONE 9907
#define IDC_DEMO_RADIO_TWO 9908
#define IDC_DEMO_TEXTS 9909
#define IDC_DEMO_NAME 9910
#define IDC_DEMO_PASSWORD 9911
#define IDC_DEMO_READ_ONLY 9912
#define IDC_DEMO_MULTI_LINE 9913
#define IDC_DEMO_SORTED_LIST 9920
#define IDC_DEMO_DROP_DOWN 9921
#define IDC_DEMO_DROP_LIST 9922
#define IDC_DEMO_SIMPLE_COMBO 9923
#define IDC_DEMO_OUTLINE 9930
#define IDC_DEMO_PICTURE 9931
#define IDC_DEMO_PRINT 9940

/* ---- Strings ---- */
#define IDS_SETUP_TITLE 427
#define IDS_SETUP_CONNECTION 428
#define IDS_SETUP_REMOTE_DATA 430
#define IDS_SETUP_MISC 431
#define IDS_SETUP_DESTINATION 432
#define IDS_SETUP_COMPANY 433
#define IDS_SETUP_USER 434
#define IDS_TIPS_PATH_TOO_LONG 438
#define IDS_TIPS_PATH_INVALID 439
#define IDS_USER_INCOMPLETE 440
#define IDS_TIP_REMEDY 443
#define IDS_TIP_DIAGNOSIS 444
#define IDS_TIP_SYMPTOM 445
#define IDS_READ_TIP 447
#define IDS_DELETE_NOTE 448
#define IDS_DELETE_TIP 449
#define IDS_ARE_YOU_SURE 450
#define IDS_NOTES_LIMIT 463
#define IDS_TIPS_FILE 475
#define IDS_TIP_WITHOUT_REFERENCE 476
#define IDS_NOTES_FILE 5202
#define IDS_SHOPPING_FILE 5203
#define IDS_FILE_IN_USE 5204
#define IDS_ERASE_ITEM 5206
#define IDS_LANGUAGE 5212
#define IDS_INSERT_DISC 5215
#define IDS_ERASE_ALL_ITEMS 5216
#define IDS_NO_DISC 5218
#define IDS_CONNECTION_FAILURE 5219
#define IDS_PART_NOT_AVAILABLE 5221
#define IDS_OPTIONS 5222
#define IDS_PRESS_CONTINUE 5223
#define IDS_FINISHED 5224
#define IDS_NO_SUPPORT 5227
#define IDS_NO_COMPONENTS 5228
#define IDS_NOT_FOR_VIEWER 5229
#define IDS_VIEWER_NOT_RUNNING 5230
#define IDS_PAGE_NOT_FOUND 5231
#define IDS_VIEWER_NOT_LAUNCHED 5232
#define IDS_VIEWER_INSTALL 5233
#define IDS_VIEWER_INSTALLED 5234
#define IDS_TERMINATE 5235
/* The document viewer: tool bar, find bar, context menu */
#define IDS_VIEW_PREVIOUS_PAGE 5300
#define IDS_VIEW_NEXT_PAGE 5301
#define IDS_VIEW_PAGE 5302
#define IDS_VIEW_PAGE_COUNT 5303
#define IDS_VIEW_ZOOM_OUT 5304
#define IDS_VIEW_ZOOM_IN 5305
#define IDS_VIEW_FIT_WIDTH 5306
#define IDS_VIEW_FIT_PAGE 5307
#define IDS_VIEW_FIND 5308
#define IDS_VIEW_FIND_PREVIOUS 5309
#define IDS_VIEW_FIND_NEXT 5310
#define IDS_VIEW_SEARCHING 5311
#define IDS_VIEW_NOT_FOUND 5312
#define IDS_VIEW_HIT 5313
#define IDS_VIEW_COPY 5314
#define IDS_VIEW_SELECT_PAGE 5315
#define IDS_VIEW_CLOSE_FIND 5316
#define IDS_OUT_OF_MEMORY 32761

/* ---- Commands ---- */
#define CM_HELP 2001
#define CM_MISC_INFO 2010
#define CM_SWITCH_VIEW 3003
#define CM_PICTURE_RESET 3004
#define CM_PICTURE_ZOOM_OUT 3005
#define CM_PICTURE_ZOOM_IN 3006
#define CM_PICTURE_PRINT 3009
#define CM_PART_ORDER 3010
#define CM_VIEW_DOCUMENT 3011
#define CM_SEMICONDUCTOR_DETAILS 3012
#define CM_VIEW_BULLETIN 3013
#define CM_ASSOCIATED_MODELS 3014
#define CM_OTHER_MODELS 3016
#define CM_USE_AS_MODEL 3017
#define CM_READ_BULLETIN 3018
#define CM_EDIT_LINE 3020
#define CM_ERASE_LINE 3021
#define CM_ERASE_ALL 3022
#define CM_NEW_PRODUCT 4001
#define CM_SERVICE_DATA 4002
#define CM_SEMICONDUCTOR_GUIDE 4003
#define CM_PARTS_MASTER 4004
#define CM_PARTS_EXPLODED 4005
#define CM_PARTS_CRITERIA 4006
#define CM_SHOPPING_LIST 4007
#define CM_PRODUCT_INFO 4008
#define CM_PRODUCT_SERVICE_DATA 4009
#define CM_SERVICE_MANUAL 4010
#define CM_MISC_DOCUMENTS 4011
#define CM_TROUBLESHOOTING 4012
#define CM_WAVEFORMS 4013
#define CM_SPECIFICATIONS 4014
#define CM_DOCUMENT_LIST 4015
#define CM_ACCESSORIES 4016
#define CM_SYSTEMS 4017
#define CM_PHOTOGRAPH 4018
#define CM_OPERATING_INSTRUCTIONS 4019
#define CM_CONNECTIONS 4020
#define CM_COMPONENT_SEARCH 4021
#define CM_SYSTEM_SETUP 5001
#define CM_NOTE_SEARCH 5002
#define CM_ANNOTATE 5003
#define CM_GO_BACK 6001
#define CM_PRODUCT_MENU 6002
#define CM_SERVICE_MENU 6003
#define CM_PARTS_MENU 6004
#define CM_VARIOUS_MENU 6006
#define CM_LOCAL_REMOTE_MENU 6007
#define CM_USE_LOCAL 6008
#define CM_USE_REMOTE 6009
#define CM_EXIT 24310
#define CM_EDITCOPY 24323
#define CM_EDITPASTE 24324
#define CM_PRINT 24337
/* The "Cancel" item that ends every popup menu. */
#define CM_MENU_CANCEL 65535

/* ---- Menus and accelerators ---- */
#define IDA_FRAME 100
#define IDM_PARTS 101
#define IDM_PICTURE 102
#define IDM_PRODUCT 103
#define IDM_SERVICE 104
#define IDM_DOCUMENT 105
#define IDM_LINKED_MODEL 106
#define IDM_SHOPPING_LIST 107
#define IDM_PRODUCT_SEARCH 108
#define IDM_PART 109
#define IDM_VARIOUS 110
#define IDM_LOCAL_REMOTE 111

/* ---- Bitmaps and icons ---- */
/* Control bar: the enabled picture of a button carries its command's number, except print;
   the disabled pictures are these. */
#define IDB_PRINT 6005
#define IDB_EXIT_DISABLED 6010
#define IDB_GO_BACK_DISABLED 6011
#define IDB_PRODUCT_MENU_DISABLED 6012
#define IDB_SERVICE_MENU_DISABLED 6013
#define IDB_PARTS_MENU_DISABLED 6014
#define IDB_PRINT_DISABLED 6015
#define IDB_VARIOUS_MENU_DISABLED 6016
#define IDB_LOCAL_REMOTE_MENU_DISABLED 6017
#define IDB_NOTE_SEARCH_DISABLED 5012
#define IDB_ANNOTATE_DISABLED 5013
/* Outline glyphs, each a strip of two cells */
#define IDB_GLYPH_CLOSED 50
#define IDB_GLYPH_OPEN 51
#define IDB_GLYPH_OPEN_SUB 52
#define IDB_GLYPH_CLOSED_SUB 53
#define IDB_GLYPH_PAGE 54
/* Title band, splash, list cells */
#define IDB_ANNOTATION_STRIP 436
#define IDB_DISC_STRIP 437
#define IDB_SPLASH 2504
#define IDB_LOGO 2505
#define IDB_CHECK_MARK 2510

#define IDI_PROGRAM 1001
#define IDI_PROGRAM_SMALL 1004
#define IDI_STATIC_WARNING 2123

#endif
