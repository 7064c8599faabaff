# The raster PDF page: document bytes on small pictures everywhere; on Linux
# qpdf checks every document and pdftoppm renders it back.
tor_test(test_pdf_page
  SOURCES pdf_page_test.cpp
  SUBSYSTEMS frame host raster pdf images)
