
#endif /* TORDLL_H */
